#include "batch_engine.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <system_error>
#include <thread>
#include <utility>

#if defined(__GNUC__) && defined(__x86_64__)
#include <immintrin.h>
#endif

#include "formats.h"
#include "system.h"

namespace verinum {

// --- writing

std::size_t ReportBlock::boundaryWithin(std::size_t size) const {
  const auto after = std::upper_bound(ends_.begin(), ends_.end(), size);
  return after == ends_.begin() ? 0 : *(after - 1);
}

std::size_t ReportBlock::boundaryFrom(std::size_t at) const {
  const auto end = std::lower_bound(ends_.begin(), ends_.end(), at);
  return end == ends_.end() ? bytes_.size() : *end;
}

bool BlockWriter::goingOn() const { return (quiet_ || console_.ok()) && sys::stopSignal() == 0; }

void BlockWriter::reportEnds(std::uint64_t at) {
  if (at <= written_) {
    whole_ = at;
  } else {
    pending_ = at;
  }
}

void BlockWriter::toFile(std::string_view bytes, const std::vector<std::size_t>& ends) {
  if (bytes.empty()) return;
  const std::uint64_t start = given_;
  given_ += bytes.size();
  if (lag_ && (!started_ || caughtUp_)) bytes.remove_prefix(1);
  started_ = true;
  caughtUp_ = false;
  if (!file_.isOpen() || !file_.ok()) return;
  written_ += file_.writeOwed(bytes);
  if (pending_ != 0 && pending_ <= written_) whole_ = std::exchange(pending_, 0);
  for (const std::size_t end : ends) {
    if (start + end > given_) break;
    reportEnds(start + end);
  }
  if (!file_.ok()) static_cast<void>(file_.cutTo(whole_));
}

bool BlockWriter::write(const ReportBlock& block) {
  const std::string_view bytes = block.view();
  if (bytes.empty()) return goingOn();
  std::size_t got = quiet_ ? bytes.size() : console_.writeThrough(bytes);
  // Stopped in the middle of a report: the console gets the rest of it, if
  // it takes it soon, so that a reader of the pipe does not get a cut record.
  if (got != bytes.size() && console_.ok() && sys::stopSignal() != 0) {
    const std::size_t end = block.boundaryFrom(got);
    got += console_.writeWithin(bytes.substr(got, end - got), kFinishWithin);
  }
  toFile(bytes.substr(0, got == bytes.size() ? got : block.boundaryWithin(got)), block.ends());
  return got == bytes.size() && goingOn();
}

bool BlockWriter::writeLong(const LongLine& line, const ReportWriter& writer, std::uint64_t lineNumber, LineBytes bytes,
                            bool& readFailed) {
  readFailed = false;
  if (!quiet_) {
    const LongReport r = line.writeReport(writer, lineNumber, bytes, [&](std::string_view piece) {
      return console_.writeThrough(piece) == piece.size() && goingOn();
    });
    readFailed = r == LongReport::readFailed;
    if (r != LongReport::written) return false;
  }
  const LongReport r = line.writeReport(writer, lineNumber, bytes, [&](std::string_view piece) {
    toFile(piece);
    return true;
  });
  readFailed = r == LongReport::readFailed;
  if (r == LongReport::written) reportEnds(given_);
  return r == LongReport::written && goingOn();
}

void BlockWriter::catchUp() {
  if (caughtUp_) return;
  finish();
  caughtUp_ = lag_ && started_;
}

void BlockWriter::finish() {
  if (!lag_ || !started_ || caughtUp_ || !file_.isOpen() || !file_.ok()) return;
  written_ += file_.writeOwed("\n");
  if (pending_ != 0 && pending_ <= written_) whole_ = std::exchange(pending_, 0);
  if (!file_.ok()) static_cast<void>(file_.cutTo(whole_));
}

namespace {

// The work of one line, from its bytes to its report, made one function
// where the compiler allows: no calls between keyword, check and report.
#if defined(__GNUC__)
#define VERINUM_ONE_PIECE [[gnu::flatten]]
#define VERINUM_APART [[gnu::noinline]]
#else
#define VERINUM_ONE_PIECE
#define VERINUM_APART
#endif

// The line feeds in `bytes`, eight bytes at a time: each byte of a word that
// is a line feed becomes a 1 in its lane, lanes add up for 255 words at most
// (so that none overflows), then the lanes are summed.
std::uint64_t countLineFeedsByWords(const char* bytes, std::size_t size) {
  constexpr std::uint64_t kOnes = 0x0101010101010101;
  constexpr std::uint64_t kLow7 = 0x7f7f7f7f7f7f7f7f;
  constexpr std::uint64_t kLanes16 = 0x00ff00ff00ff00ff;
  std::uint64_t total = 0;
  std::size_t i = 0;
  while (size - i >= 8) {
    std::uint64_t lanes = 0;
    for (int words = 0; words < 255 && size - i >= 8; ++words, i += 8) {
      std::uint64_t word = 0;
      std::memcpy(&word, bytes + i, 8);
      const std::uint64_t x = word ^ (kOnes * '\n');  // a zero byte for each line feed
      lanes += (~(((x & kLow7) + kLow7) | x) >> 7) & kOnes;
    }
    const std::uint64_t pairs = (lanes & kLanes16) + ((lanes >> 8) & kLanes16);
    total += (pairs * 0x0001000100010001) >> 48;
  }
  for (; i < size; ++i) total += bytes[i] == '\n' ? 1 : 0;
  return total;
}

#if defined(__GNUC__) && defined(__x86_64__)
#define VERINUM_AVX2_COUNT 1
// The same, 32 bytes at a time with AVX2: each line feed a -1 in its byte,
// bytes added up for 255 blocks at most, then summed with SAD.
[[gnu::target("avx2")]] std::uint64_t countLineFeedsAvx2(const char* bytes, std::size_t size) {
  const __m256i newline = _mm256_set1_epi8('\n');
  const __m256i zero = _mm256_setzero_si256();
  __m256i total = zero;
  std::size_t i = 0;
  while (size - i >= 32) {
    __m256i lanes = zero;
    for (int blocks = 0; blocks < 255 && size - i >= 32; ++blocks, i += 32) {
      const __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes + i));
      lanes = _mm256_sub_epi8(lanes, _mm256_cmpeq_epi8(x, newline));
    }
    total = _mm256_add_epi64(total, _mm256_sad_epu8(lanes, zero));
  }
  alignas(32) std::uint64_t parts[4];
  _mm256_store_si256(reinterpret_cast<__m256i*>(parts), total);
  return parts[0] + parts[1] + parts[2] + parts[3] + countLineFeedsByWords(bytes + i, size - i);
}
#endif

// The line feeds in `bytes`, with the widest instructions the processor has.
std::uint64_t countLineFeeds(const char* bytes, std::size_t size) {
#ifdef VERINUM_AVX2_COUNT
  static const bool avx2 = __builtin_cpu_supports("avx2") != 0;
  if (avx2) return countLineFeedsAvx2(bytes, size);
#endif
  return countLineFeedsByWords(bytes, size);
}

// --- one line after another, for streams, small files and -j 1

class Lines {
 public:
  Lines(const BatchContext& context, std::uint64_t firstLine)
      : c_(context), text_(dynamic_cast<const TextReports*>(&context.writer)), lineNumber_(firstLine) {}

  VERINUM_ONE_PIECE void add(std::string_view line, ReportBlock& block, Tally& tally) {
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    const Record record = checkLine(line, ++lineNumber_, c_.options, scratch_);
    tally.add(record);
    // Text, the usual format, is written without a virtual call.
    if (text_ != nullptr) {
      block.add(*text_, record);
    } else {
      block.add(c_.writer, record);
    }
  }
  [[nodiscard]] std::uint64_t lineNumber() const { return lineNumber_; }
  void skipLine() { ++lineNumber_; }

 private:
  const BatchContext& c_;
  const TextReports* text_;
  std::string scratch_;
  std::uint64_t lineNumber_;
};

class Stream {
 public:
  Stream(int fd, const BatchContext& context, std::uint64_t firstLine, std::optional<std::uint64_t> sizeAtStart)
      : fd_(fd),
        sizeAtStart_(sizeAtStart),
        c_(context),
        lines_(context, firstLine),
        capacity_(std::max<std::size_t>(context.limits.longestHeldLine, 2)),
        buffer_(new char[capacity_]) {
    if (sys::regularFileSize(fd)) offset_ = sys::currentOffset(fd);
    // A block is written once it reaches its size: room for that and a
    // report more, so that it does not grow line by line.
    block_.expect(context.limits.block + 4096, context.limits.block / 16);
  }

  BatchEnd run();
  [[nodiscard]] std::uint64_t lineNumber() const { return lines_.lineNumber(); }

 private:
  bool flush() {
    const bool ok = c_.out.write(block_);
    block_.clear();
    return ok;
  }
  VERINUM_APART BatchEnd longLine();
  // Whether a regular input ended at `at`, before the size it had when the
  // run began: it was cut short while being read.
  [[nodiscard]] bool cutShort(std::uint64_t at) const { return offset_ && sizeAtStart_ && at < *sizeAtStart_; }
  // Moves the unfinished line to the front of the buffer.
  void compact() {
    if (begin_ == 0) return;
    std::memmove(buffer_.get(), buffer_.get() + begin_, end_ - begin_);
    if (offset_) *offset_ += begin_;
    end_ -= begin_;
    begin_ = 0;
  }

  int fd_;
  std::optional<std::uint64_t> sizeAtStart_;
  const BatchContext& c_;
  Lines lines_;
  ReportBlock block_;
  std::size_t capacity_;
  std::unique_ptr<char[]> buffer_;
  std::size_t begin_ = 0;
  std::size_t end_ = 0;
  std::optional<std::uint64_t> offset_;  // of buffer_[0] in the input, when it can be read again
};

VERINUM_ONE_PIECE BatchEnd Stream::run() {
  bool atEnd = false;
  const std::size_t blockSize = c_.limits.block;
  for (;;) {
    char* const base = buffer_.get();
    // The line loop in locals, which stay in registers across its calls.
    std::size_t begin = begin_;
    const std::size_t filled = end_;
    while (begin < filled) {
      const auto* newline = static_cast<const char*>(std::memchr(base + begin, '\n', filled - begin));
      if (newline == nullptr) break;
      const auto at = static_cast<std::size_t>(newline - base);
      lines_.add(std::string_view(base + begin, at - begin), block_, c_.tally);
      begin = at + 1;
      if (block_.size() >= blockSize && !flush()) return BatchEnd::stopped;
    }
    begin_ = begin;
    if (atEnd) {
      if (begin_ < end_) lines_.add(std::string_view(base + begin_, end_ - begin_), block_, c_.tally);
      return flush() ? BatchEnd::done : BatchEnd::stopped;
    }
    if (sys::stopSignal() != 0) return BatchEnd::stopped;
    if (begin_ == 0 && end_ == capacity_) {
      if (!flush()) return BatchEnd::stopped;
      const BatchEnd end = longLine();
      if (end != BatchEnd::done) return end;
      continue;
    }
    compact();
    // Everything read so far is reported before the wait for more, and the
    // file is given all it owes.
    if (!sys::inputReady(fd_)) {
      if (!flush()) return BatchEnd::stopped;
      c_.out.catchUp();
      if (!sys::waitForInput(fd_)) return BatchEnd::stopped;
    }
    const std::ptrdiff_t n = sys::readSome(fd_, base + end_, capacity_ - end_);
    if (n < 0) {
      // What is left after a failed read is a fragment, not a line.
      if (sys::stopSignal() != 0 || !flush()) return BatchEnd::stopped;
      return BatchEnd::readFailed;
    }
    if (n == 0) {
      // What is left of a file cut short is a fragment, not a line.
      if (cutShort(*offset_ + end_)) return flush() ? BatchEnd::readFailed : BatchEnd::stopped;
      atEnd = true;
    }
    end_ += static_cast<std::size_t>(n);
  }
}

// The buffer holds the start of a line and no line end: the line is checked
// as it is read, and its bytes are kept where they can be read again.
BatchEnd Stream::longLine() {
  LongLine line(c_.options);
  LineBytes where{fd_, offset_.value_or(0)};
  int temporary = -1;
  if (!offset_) {
    temporary = sys::openTemporaryFile();
    if (temporary < 0) return BatchEnd::noTempSpace;
    where = {temporary, 0};
  }
  struct Closer {
    int fd;
    ~Closer() {
      if (fd >= 0) static_cast<void>(sys::closeFile(fd));
    }
  } closer{temporary};
  char* const base = buffer_.get();
  std::string_view part(base, end_);
  for (;;) {
    const auto* newline = static_cast<const char*>(std::memchr(part.data(), '\n', part.size()));
    const std::string_view piece =
        newline == nullptr ? part : part.substr(0, static_cast<std::size_t>(newline - part.data()));
    line.feed(piece);
    if (temporary >= 0 && !sys::writeAll(temporary, piece)) return BatchEnd::noTempSpace;
    if (newline != nullptr) {
      begin_ = static_cast<std::size_t>(newline - base) + 1;
      break;
    }
    if (offset_) *offset_ += end_;
    begin_ = end_ = 0;
    if (!sys::waitForInput(fd_)) return BatchEnd::stopped;
    const std::ptrdiff_t n = sys::readSome(fd_, base, capacity_);
    if (n < 0) return sys::stopSignal() != 0 ? BatchEnd::stopped : BatchEnd::readFailed;
    if (n == 0 && cutShort(*offset_)) return BatchEnd::readFailed;
    if (n == 0) break;
    end_ = static_cast<std::size_t>(n);
    part = std::string_view(base, end_);
  }
  line.finish();
  std::string scratch;
  lines_.skipLine();
  Tally counted;  // once its report is written
  counted.add(line.record(lines_.lineNumber(), scratch));
  bool readFailed = false;
  if (!c_.out.writeLong(line, c_.writer, lines_.lineNumber(), where, readFailed)) {
    return readFailed ? BatchEnd::readFailed : BatchEnd::stopped;
  }
  c_.tally.merge(counted);
  return BatchEnd::done;
}

// --- a regular file on worker threads

// The size of the chunks a file is cut into: a JSON record is about five
// times its line, a text or CSV report about twice, so JSON's chunks are
// smaller, for reports of the same size and as much memory per worker.
std::size_t chunkFor(const BatchContext& context) {
  const std::size_t chunk = std::max<std::size_t>(context.limits.chunk, 1);
  if (dynamic_cast<const JsonReports*>(&context.writer) != nullptr) return std::max<std::size_t>(chunk * 2 / 5, 1);
  return chunk;
}

// A chunk of the file: the lines that start in it, reported.
struct Slot {
  std::uint64_t chunk = 0;
  bool ready = false;
  bool counted = false;
  bool numbered = false;
  std::uint64_t lines = 0;      // lines that start in the chunk
  std::uint64_t firstLine = 0;  // the number of the line before its first
  std::uint64_t end = 0;        // offset just past its last line
  int error = 0;
  bool cut = false;  // the file ended in the chunk, before its size at the start
  ReportBlock block;
  Tally tally;  // of the lines in block
  std::optional<LongLine> longLine;
  Tally longTally;  // of longLine
  std::uint64_t longLineStart = 0;
};

class Parallel {
 public:
  Parallel(int fd, std::uint64_t from, std::uint64_t to, unsigned workers, const BatchContext& context)
      : fd_(fd),
        from_(from),
        to_(to),
        chunk_(chunkFor(context)),
        reportRoom_(2 * std::max<std::size_t>(context.limits.chunk, 1)),
        held_(std::max<std::size_t>(context.limits.longestHeldLine, 1)),
        chunks_((to - from + chunk_ - 1) / chunk_),
        c_(context) {
    // As many workers as there is memory for their buffers and threads for:
    // with none, the caller reads the file on its own.
    try {
      for (unsigned i = 0; i < workers; ++i) {
        // Room to place the reads as the file's offsets lie modulo kAlign.
        std::unique_ptr<char[]> buffer(new (std::nothrow) char[buffer_ + 2 * kAlign]);
        if (buffer == nullptr) break;
        buffers_.push_back(std::move(buffer));
      }
      slots_.resize(buffers_.size() * 2 + 2);  // room to run ahead of a writer that waits
    } catch (const std::bad_alloc&) {
      buffers_.clear();
    }
    // With threads refused (no memory for their stacks), the ones there are do.
    try {
      for (std::size_t i = 0; i < buffers_.size(); ++i) threads_.emplace_back([this, i] { work(buffers_[i].get()); });
    } catch (const std::system_error&) {
    } catch (const std::bad_alloc&) {
    }
  }
  ~Parallel() {
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      quit_ = true;
    }
    roomFreed_.notify_all();
    numbered_.notify_all();
    for (std::thread& t : threads_) t.join();
  }
  Parallel(const Parallel&) = delete;
  Parallel& operator=(const Parallel&) = delete;

  [[nodiscard]] bool working() const { return !threads_.empty(); }

  /// Writes the chunks' reports in order. `end` is set to the offset just
  /// past the last line reported, `lineNumber` to its number.
  BatchEnd write(std::uint64_t& end, std::uint64_t& lineNumber);

 private:
  Slot& slotOf(std::uint64_t chunk) { return slots_[chunk % slots_.size()]; }
  void work(char* buffer);
  void fill(std::uint64_t chunk, char* buffer);
  // Reports `line`, at `offset` of the file and held whole in a worker's
  // buffer, as a line too long to hold is reported; false when its bytes
  // cannot be read again.
  VERINUM_APART bool reportLongHere(Slot& slot, Lines& reporter, std::string_view line, std::uint64_t offset);
  // The number of the line before the first of `chunk`, once all earlier
  // chunks are counted.
  std::uint64_t firstLineOf(std::uint64_t chunk, std::uint64_t lines);
  bool stopping() {
    const std::lock_guard<std::mutex> lock(mutex_);
    return quit_;
  }
  // Where in `buffer` (of a worker) a read of the file at `offset` goes: at
  // the same place modulo kAlign, which the kernel copies fastest.
  static char* placeFor(char* buffer, std::uint64_t offset) {
    const auto address = reinterpret_cast<std::uintptr_t>(buffer);
    const std::uintptr_t aligned = (address + kAlign - 1) / kAlign * kAlign;
    return buffer + (aligned - address) + static_cast<std::size_t>(offset % kAlign);
  }
  static constexpr std::size_t kAlign = 64;

  int fd_;
  std::uint64_t from_;
  std::uint64_t to_;
  std::size_t chunk_;
  std::size_t reportRoom_;  // the bytes of a chunk's reports, made room for once
  std::size_t held_;
  std::size_t buffer_ = chunk_ + held_ + 2;
  std::uint64_t chunks_;
  const BatchContext& c_;
  std::vector<std::unique_ptr<char[]>> buffers_;  // one for each worker
  std::vector<Slot> slots_;
  std::vector<std::thread> threads_;
  // One mutex, and a condition for each thing waited for: room for a chunk
  // (workers), a chunk's first line number (workers), a chunk done (the
  // writer), each told only to those who wait for it.
  std::mutex mutex_;
  std::condition_variable roomFreed_;
  std::condition_variable numbered_;
  std::condition_variable done_;
  unsigned numberWaiters_ = 0;
  std::uint64_t writerWaitsFor_ = ~std::uint64_t{0};
  std::uint64_t claimed_ = 0;
  std::uint64_t written_ = 0;
  std::uint64_t numberedUpTo_ = 0;  // chunks whose first line number is known
  std::uint64_t linesBefore_ = 0;   // lines in those chunks
  bool quit_ = false;
};

void Parallel::work(char* buffer) {
  for (;;) {
    std::uint64_t chunk = 0;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      roomFreed_.wait(lock, [&] { return quit_ || claimed_ == chunks_ || claimed_ < written_ + slots_.size(); });
      if (quit_ || claimed_ == chunks_) return;
      chunk = claimed_++;
      slotOf(chunk).chunk = chunk;
    }
    Slot& slot = slotOf(chunk);
    try {
      fill(chunk, placeFor(buffer, from_ + chunk * chunk_ - (chunk == 0 ? 0 : 1)));
    } catch (const std::bad_alloc&) {
      // The writer reads on from this chunk on its own.
      slot.error = ENOMEM;
      if (!slot.counted) static_cast<void>(firstLineOf(chunk, 0));
    }
    bool waited = false;
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      slot.ready = true;
      waited = writerWaitsFor_ == chunk;
    }
    if (waited) done_.notify_one();
  }
}

std::uint64_t Parallel::firstLineOf(std::uint64_t chunk, std::uint64_t lines) {
  std::unique_lock<std::mutex> lock(mutex_);
  Slot& slot = slotOf(chunk);
  slot.lines = lines;
  slot.counted = true;
  bool advanced = false;
  while (numberedUpTo_ < claimed_) {
    Slot& next = slotOf(numberedUpTo_);
    if (next.chunk != numberedUpTo_ || !next.counted || next.numbered) break;
    next.firstLine = linesBefore_;
    next.numbered = true;
    linesBefore_ += next.lines;
    ++numberedUpTo_;
    advanced = true;
  }
  if (advanced && numberWaiters_ != 0) numbered_.notify_all();
  ++numberWaiters_;
  numbered_.wait(lock, [&] { return quit_ || slot.numbered; });
  --numberWaiters_;
  return slot.firstLine;
}

// Reads the chunk and reports the lines that start in it: a line starts at
// the first byte, or after a line feed, and belongs to the chunk it starts in.
VERINUM_ONE_PIECE void Parallel::fill(std::uint64_t chunk, char* buffer) {
  Slot& slot = slotOf(chunk);
  const std::uint64_t start = from_ + chunk * chunk_;
  const std::uint64_t stop = std::min(to_, start + chunk_);
  const std::uint64_t at = start == from_ ? start : start - 1;  // with the byte before, to see a line start
  std::size_t loaded = 0;
  bool atEnd = false;
  const auto load = [&](std::size_t want) {
    while (want > 0 && !atEnd) {
      const std::ptrdiff_t n = sys::readAt(fd_, buffer + loaded, want, at + loaded);
      if (n < 0) {
        slot.error = sys::lastError();
        atEnd = true;
      } else if (n == 0) {
        atEnd = true;
        slot.cut = at + loaded < to_;
      } else {
        loaded += static_cast<std::size_t>(n);
        want -= static_cast<std::size_t>(n);
      }
    }
  };
  load(static_cast<std::size_t>(stop - at));
  // Line starts below `limit`: the first byte of the file's range, and the
  // bytes after line feeds at positions below limit - 1.
  const auto limit = static_cast<std::size_t>(stop - at);
  const std::size_t searched = std::min(loaded, limit - 1);
  std::uint64_t lines = start == from_ && loaded > 0 ? 1 : 0;
  lines += countLineFeeds(buffer, searched);
  if (slot.error != 0) lines = 0;
  Lines reporter(c_, firstLineOf(chunk, lines));
  if (slot.error != 0 || lines == 0 || stopping()) return;
  // Reports are about twice as long as their lines: one allocation, and
  // the same memory again for later chunks in this slot.
  slot.block.expect(reportRoom_, static_cast<std::size_t>(lines));

  std::size_t p = 0;
  if (start != from_) {
    p = static_cast<std::size_t>(static_cast<const char*>(std::memchr(buffer, '\n', searched)) - buffer) + 1;
  }
  std::size_t more = 4096;
  while (p < limit && p < loaded) {
    const auto* newline = static_cast<const char*>(std::memchr(buffer + p, '\n', loaded - p));
    if (newline != nullptr) {
      const auto q = static_cast<std::size_t>(newline - buffer);
      if (q - p >= held_) {
        // As long as a line that is not held: reported as such.
        if (!reportLongHere(slot, reporter, std::string_view(buffer + p, q - p), at + p)) return;
      } else {
        reporter.add(std::string_view(buffer + p, q - p), slot.block, slot.tally);
      }
      p = q + 1;
      continue;
    }
    if (atEnd) {
      // What is left of a file cut short is a fragment, not a line.
      if (slot.error != 0 || slot.cut) return;
      if (loaded - p < held_) {
        reporter.add(std::string_view(buffer + p, loaded - p), slot.block, slot.tally);
        p = loaded;
        break;
      }
    }
    if (loaded - p < held_) {
      load(std::min(more, buffer_ - loaded));
      more *= 2;
      continue;
    }
    // Too long to hold: checked as it is read, reported from the file later.
    LongLine& line = slot.longLine.emplace(c_.options);
    slot.longLineStart = at + p;
    line.feed(std::string_view(buffer + p, loaded - p));
    std::uint64_t offset = at + loaded;
    for (;;) {
      if (stopping() || sys::stopSignal() != 0) {
        slot.error = EINTR;
        return;
      }
      const std::ptrdiff_t n = sys::readAt(fd_, buffer, buffer_, offset);
      if (n < 0) {
        slot.error = sys::lastError();
        return;
      }
      if (n == 0) {
        if (offset < to_) {
          slot.cut = true;
          slot.longLine.reset();
          return;
        }
        break;
      }
      const std::string_view part(buffer, static_cast<std::size_t>(n));
      const std::size_t newlineAt = part.find('\n');
      line.feed(part.substr(0, newlineAt));
      if (newlineAt != std::string_view::npos) {
        offset += newlineAt + 1;
        break;
      }
      offset += static_cast<std::uint64_t>(n);
    }
    line.finish();
    std::string scratch;
    reporter.skipLine();
    slot.longTally.add(line.record(reporter.lineNumber(), scratch));
    slot.end = offset;
    return;
  }
  slot.end = at + p;
}

bool Parallel::reportLongHere(Slot& slot, Lines& reporter, std::string_view line, std::uint64_t offset) {
  LongLine longLine(c_.options);
  longLine.feed(line);
  longLine.finish();
  reporter.skipLine();
  std::string scratch;
  const LongReport r =
      longLine.writeReport(c_.writer, reporter.lineNumber(), {fd_, offset}, [&](std::string_view piece) {
        slot.block.appendPiece(piece);
        return true;
      });
  if (r != LongReport::written) {
    slot.cut = true;
    return false;
  }
  slot.block.endReport();
  slot.tally.add(longLine.record(reporter.lineNumber(), scratch));
  return true;
}

BatchEnd Parallel::write(std::uint64_t& end, std::uint64_t& lineNumber) {
  for (std::uint64_t chunk = 0; chunk < chunks_; ++chunk) {
    Slot& slot = slotOf(chunk);
    {
      std::unique_lock<std::mutex> lock(mutex_);
      writerWaitsFor_ = chunk;
      while (!(slot.ready && slot.chunk == chunk)) {
        if (sys::stopSignal() != 0) return BatchEnd::stopped;
        done_.wait_for(lock, std::chrono::milliseconds(20));
      }
      writerWaitsFor_ = ~std::uint64_t{0};
    }
    if (slot.error == ENOMEM) return BatchEnd::memoryShort;
    if (slot.error != 0) return sys::stopSignal() != 0 ? BatchEnd::stopped : BatchEnd::readFailed;
    if (!c_.out.write(slot.block)) return BatchEnd::stopped;
    // The summary counts the lines reported, whatever ends the run.
    c_.tally.merge(slot.tally);
    if (slot.cut) return BatchEnd::readFailed;
    if (slot.longLine) {
      bool readFailed = false;
      const std::uint64_t number = slot.firstLine + slot.lines;
      if (!c_.out.writeLong(*slot.longLine, c_.writer, number, {fd_, slot.longLineStart}, readFailed)) {
        return readFailed ? BatchEnd::readFailed : BatchEnd::stopped;
      }
      c_.tally.merge(slot.longTally);
    }
    if (slot.lines != 0) lineNumber = slot.firstLine + slot.lines;
    end = std::max(end, slot.end);
    slot.block.clear();
    slot.tally = Tally();
    slot.longTally = Tally();
    slot.longLine.reset();
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      slot.ready = slot.counted = slot.numbered = slot.cut = false;
      slot.lines = slot.end = 0;
      slot.error = 0;
      ++written_;
    }
    roomFreed_.notify_one();
  }
  return BatchEnd::done;
}

}  // namespace

BatchEnd checkInput(int fd, const BatchContext& context) {
  {
    ReportBlock header;
    header.begin(context.writer);
    if (!context.out.write(header)) return BatchEnd::stopped;
  }
  std::uint64_t lineNumber = 0;
  // Every processor by default: the workers and the thread that writes their
  // reports in order, which has one to itself where there are enough
  // (measured: 10M lines on 15 processors take 7% less with 14 workers).
  const unsigned processors = sys::availableProcessors();
  const unsigned jobs = context.jobs != 0 ? context.jobs : processors >= 4 ? processors - 1 : processors;
  const std::optional<std::uint64_t> size = sys::regularFileSize(fd);
  const std::optional<std::uint64_t> from = size ? sys::currentOffset(fd) : std::nullopt;
  const BatchLimits& limits = context.limits;
  // The file system keeps room for the reports ahead, on the low side: what
  // is kept and not written costs a cut at the end. Reports of mixed lines
  // are measured at 1.56 (text), 2.0 (CSV) and 4.9 (JSON) times their input.
  if (from && *size > *from) {
    std::uint64_t reports = (*size - *from) / 2 * 3;
    if (dynamic_cast<const CsvReports*>(&context.writer) != nullptr) reports = (*size - *from) * 2;
    if (dynamic_cast<const JsonReports*>(&context.writer) != nullptr) reports = (*size - *from) * 4;
    context.out.expect(reports);
  }
  if (jobs > 1 && from && *size > *from && *size - *from >= limits.parallelFrom) {
    const std::size_t chunk = chunkFor(context);
    const std::uint64_t chunks = (*size - *from + chunk - 1) / chunk;
    const auto workers = static_cast<unsigned>(std::min<std::uint64_t>(jobs, chunks));
    std::uint64_t end = *from;
    BatchEnd result = BatchEnd::done;
    sys::holdStopSignals(true);  // the workers leave them to this thread
    {
      Parallel parallel(fd, *from, *size, workers, context);
      sys::holdStopSignals(false);
      if (parallel.working()) result = parallel.write(end, lineNumber);
    }
    // Workers short of memory leave the rest to this thread, as is the
    // part the file may have grown by meanwhile: read as a stream.
    if (result == BatchEnd::memoryShort) result = BatchEnd::done;
    if (result != BatchEnd::done) return result;
    if (end != *from && !sys::seekTo(fd, end)) return BatchEnd::readFailed;
  }
  Stream stream(fd, context, lineNumber, size);
  return stream.run();
}

}  // namespace verinum
