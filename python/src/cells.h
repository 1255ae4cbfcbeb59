// The bytes of a number as Python holds it: a str is read as UTF-8, with the
// lone surrogates U+DC80..U+DCFF standing for the bytes 0x80..0xFF (Python's
// surrogateescape, which is how a record's undecodable bytes read back), so
// that a number keeps the bytes the tool would check.
#ifndef VERINUM_PYTHON_CELLS_H_
#define VERINUM_PYTHON_CELLS_H_

#include <Python.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace verinum::python {

/// Appends code point `cp` as the tool reads it: UTF-8, a lone surrogate
/// U+DC80..U+DCFF as the byte it escapes, any other surrogate in its three
/// UTF-8-like bytes, and a value past U+10FFFF as the byte 0xFF (no character).
void appendCodePoint(std::string& out, std::uint32_t cp);

/// The bytes of the `count` native-order UCS4 code points at `cell` (a numpy
/// `U` cell), without the trailing NULs that pad a fixed-width cell.
std::string_view ucs4Bytes(const char* cell, std::size_t count, std::string& scratch);

/// The bytes of a str or bytes object in `out`, where `scratch` holds them if
/// they are not in the object itself; false for any other object. The view
/// lives as long as the object (and `scratch`).
bool numberBytes(PyObject* object, std::string_view& out, std::string& scratch);

}  // namespace verinum::python

#endif  // VERINUM_PYTHON_CELLS_H_
