// A column of numbers as the module reads it: a numpy array of fixed-width
// `S` or `U` cells, read in its own memory without the GIL, or any other
// sequence of str and bytes objects, whose bytes are gathered under the GIL
// first. Cells are checked block by block on up to `jobs` threads; between
// blocks the calling thread looks for a signal (Ctrl-C), so a long column
// stops promptly with KeyboardInterrupt.
#ifndef VERINUM_PYTHON_COLUMN_H_
#define VERINUM_PYTHON_COLUMN_H_

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "cells.h"
#include "verinum/names.h"

namespace verinum::python {

namespace py = pybind11;

/// What a cell is.
enum class CellKind : std::uint8_t {
  views,  ///< Gathered from Python objects; the GIL stays held.
  bytes,  ///< numpy `S` cells.
  ucs4,   ///< numpy `U` cells.
};

/// The cells of one column, ready to be read on any thread.
class Column {
 public:
  /// Reads `values`; raises TypeError for a cell that is neither str, bytes
  /// nor missing (naming its position) and for something that is no sequence.
  explicit Column(py::handle values);

  [[nodiscard]] std::size_t size() const noexcept { return size_; }

  [[nodiscard]] CellKind kind() const noexcept { return kind_; }

  /// Cell `i`: false when it is missing; otherwise its bytes, which may live
  /// in `scratch`.
  bool cell(std::size_t i, std::string_view& out, std::string& scratch) const {
    switch (kind_) {
      case CellKind::views:
        if (missing_[i] != 0) return false;
        out = views_[i];
        return true;
      case CellKind::bytes: {
        const char* at = base_ + static_cast<py::ssize_t>(i) * stride_;
        std::size_t n = width_;
        while (n > 0 && at[n - 1] == '\0') --n;  // numpy's padding
        out = {at, n};
        return true;
      }
      case CellKind::ucs4: out = ucs4Bytes(base_ + static_cast<py::ssize_t>(i) * stride_, width_, scratch); return true;
    }
    return false;
  }

  /// Cells per block: fewer where cells are wide, so that a block stays short.
  [[nodiscard]] std::size_t blockSize() const noexcept;

 private:
  void gather(const char* items, py::ssize_t stride);

  CellKind kind_ = CellKind::views;
  std::size_t size_ = 0;
  py::object keep_;  // the array or the sequence whose memory the cells are in
  const char* base_ = nullptr;
  py::ssize_t stride_ = 0;
  std::size_t width_ = 0;  // bytes per S cell, code points per U cell, mean bytes of gathered cells
  std::vector<std::string_view> views_;
  std::vector<std::uint8_t> missing_;
  std::deque<std::string> owned_;  // bytes of str objects that are not UTF-8
};

/// Runs `body(begin, end)` over [0, n) in blocks of `block`, on up to
/// `threads` threads, the calling one among them. Between its blocks the
/// calling thread runs Python's signal handlers (taking the GIL for it when
/// `gilHeld` is false); when one raises, the blocks not begun are left and
/// false is returned with the Python error set. An exception of `body` is
/// thrown again once every thread has stopped.
bool forBlocks(std::size_t n, std::size_t block, unsigned threads, bool gilHeld,
               const std::function<void(std::size_t, std::size_t)>& body);

/// Drops blanks, tabs and hyphens, as -compact does, into `scratch`.
std::string_view compacted(std::string_view number, std::string& scratch);

/// Calls `visit(i, number)` for each cell of `column` that is there and
/// `missing(i)` for each that is not, numbers compacted first when `compact`
/// is set, from up to `jobs` threads. Called with the GIL held, which is
/// released for numpy `S` and `U` cells. False when a signal handler raised.
template <class Visit, class Missing>
bool forEachCell(const Column& column, unsigned jobs, bool compact, Visit visit, Missing missing) {
  const auto body = [&](std::size_t begin, std::size_t end) {
    std::string scratch;
    std::string compactScratch;
    std::string_view number;
    for (std::size_t i = begin; i < end; ++i) {
      if (!column.cell(i, number, scratch)) {
        missing(i);
        continue;
      }
      visit(i, compact ? compacted(number, compactScratch) : number);
    }
  };
  const bool gilHeld = column.kind() == CellKind::views;
  if (gilHeld) return forBlocks(column.size(), column.blockSize(), jobs, true, body);
  const py::gil_scoped_release release;
  return forBlocks(column.size(), column.blockSize(), jobs, false, body);
}

}  // namespace verinum::python

#endif  // VERINUM_PYTHON_COLUMN_H_
