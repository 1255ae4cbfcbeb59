#include "cells.h"

#include <cstring>

namespace verinum::python {

void appendCodePoint(std::string& out, std::uint32_t cp) {
  const auto byte = [&out](std::uint32_t b) { out.push_back(static_cast<char>(static_cast<unsigned char>(b))); };
  if (cp < 0x80) {
    byte(cp);
  } else if (cp < 0x800) {
    byte(0xC0 | (cp >> 6));
    byte(0x80 | (cp & 0x3F));
  } else if (cp >= 0xDC80 && cp <= 0xDCFF) {
    byte(cp - 0xDC00);
  } else if (cp < 0x10000) {
    byte(0xE0 | (cp >> 12));
    byte(0x80 | ((cp >> 6) & 0x3F));
    byte(0x80 | (cp & 0x3F));
  } else if (cp <= 0x10FFFF) {
    byte(0xF0 | (cp >> 18));
    byte(0x80 | ((cp >> 12) & 0x3F));
    byte(0x80 | ((cp >> 6) & 0x3F));
    byte(0x80 | (cp & 0x3F));
  } else {
    byte(0xFF);
  }
}

std::string_view ucs4Bytes(const char* cell, std::size_t count, std::string& scratch) {
  // A cell of a strided view need not be aligned: each unit is copied out.
  const auto unit = [cell](std::size_t i) {
    std::uint32_t cp = 0;
    std::memcpy(&cp, cell + 4 * i, sizeof cp);
    return cp;
  };
  while (count > 0 && unit(count - 1) == 0) --count;
  // ASCII, as numbers mostly are, a byte a code point; from the first other
  // code point on, each as appendCodePoint() writes it.
  scratch.resize(count);
  char* const out = scratch.data();
  std::size_t i = 0;
  for (; i < count; ++i) {
    const std::uint32_t cp = unit(i);
    if (cp >= 0x80) break;
    out[i] = static_cast<char>(cp);
  }
  scratch.resize(i);
  for (; i < count; ++i) appendCodePoint(scratch, unit(i));
  return scratch;
}

bool numberBytes(PyObject* object, std::string_view& out, std::string& scratch) {
  if (PyBytes_Check(object)) {
    out = {PyBytes_AS_STRING(object), static_cast<std::size_t>(PyBytes_GET_SIZE(object))};
    return true;
  }
  if (!PyUnicode_Check(object)) return false;
#if PY_VERSION_HEX < 0x030C0000
  if (PyUnicode_READY(object) < 0) return false;
#endif
  if (PyUnicode_IS_COMPACT_ASCII(object)) {
    out = {static_cast<const char*>(PyUnicode_DATA(object)), static_cast<std::size_t>(PyUnicode_GET_LENGTH(object))};
    return true;
  }
  Py_ssize_t size = 0;
  if (const char* utf8 = PyUnicode_AsUTF8AndSize(object, &size)) {
    out = {utf8, static_cast<std::size_t>(size)};
    return true;
  }
  // Not encodable as UTF-8: it holds lone surrogates.
  PyErr_Clear();
  const int kind = PyUnicode_KIND(object);
  const void* data = PyUnicode_DATA(object);
  const Py_ssize_t length = PyUnicode_GET_LENGTH(object);
  scratch.clear();
  for (Py_ssize_t i = 0; i < length; ++i) appendCodePoint(scratch, PyUnicode_READ(kind, data, i));
  out = scratch;
  return true;
}

}  // namespace verinum::python
