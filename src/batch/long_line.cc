#include "batch/long_line.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

#include "base/bytes.h"
#include "platform/files.h"
#include "platform/io.h"
#include "printers/formats.h"
#include "verinum/rules.h"

namespace verinum {

namespace {

// Stand-ins for the number and the keyword in the report the writer makes:
// bytes that no format escapes and no label holds.
constexpr std::string_view kNumberMark = "\x7fN\x7f";
constexpr std::string_view kKeywordMark = "\x7fK\x7f";

// A one-digit body whose Luhn check value is `value`: doubled, 0..9 give
// 0, 2, 4, 6, 8, 1, 3, 5, 7, 9, so every value has one.
char luhnBodyFor(int value) {
  for (int d = 0; d <= 9; ++d) {
    if ((10 - detail::luhnStep(d, true) % 10) % 10 == value) return static_cast<char>('0' + d);
  }
  return '0';
}

// Where a field's bytes are read from, and in reads of what size.
struct Source {
  LineBytes bytes;
  std::size_t readSize;
};

// Reads bytes [from, to) of `source` in pieces and gives each to `take`,
// which returns false to stop.
LongReport readRange(Source source, std::uint64_t from, std::uint64_t to,
                     const std::function<bool(std::string_view)>& take) {
  const LineBytes bytes = source.bytes;
  std::vector<char> piece(std::max<std::size_t>(source.readSize, 1));
  while (from < to) {
    const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(piece.size(), to - from));
    const std::ptrdiff_t n = sys::readAt(bytes.fd, piece.data(), want, bytes.offset + from);
    // An interrupted read is read again: a report the console got whole
    // goes to the file whole, stop or no stop. `take` decides when to stop.
    if (n < 0 && sys::lastError() == EINTR) continue;
    if (n <= 0) return LongReport::readFailed;
    if (!take(std::string_view(piece.data(), static_cast<std::size_t>(n)))) return LongReport::stopped;
    from += static_cast<std::uint64_t>(n);
  }
  return LongReport::written;
}

// Writes the field [from, to) of `bytes` as `escape` writes it; `quoted`
// tells whether a CSV field needs quotes.
LongReport writeField(Source bytes, std::uint64_t from, std::uint64_t to, FieldEscape escape, bool quoted,
                      const std::function<bool(std::string_view)>& emit) {
  if (escape == FieldEscape::none || (escape == FieldEscape::csv && !quoted)) return readRange(bytes, from, to, emit);
  ByteBuffer out;
  if (escape == FieldEscape::csv) {
    if (!emit("\"")) return LongReport::stopped;
    const LongReport r = readRange(bytes, from, to, [&](std::string_view piece) {
      out.clear();
      for (std::size_t at = 0;;) {
        const std::size_t quote = piece.find('"', at);
        out.append(piece.substr(at, quote - at));
        if (quote == std::string_view::npos) break;
        out.append("\"\"");
        at = quote + 1;
      }
      return emit(out.view());
    });
    if (r != LongReport::written) return r;
    return emit("\"") ? LongReport::written : LongReport::stopped;
  }
  // JSON: the writer has put the quotes already. A piece is escaped up to a
  // place where a UTF-8 sequence starts: a byte that is not a continuation
  // byte, or one after three continuation bytes. The rest waits for the next.
  std::string carry;
  const auto escaped = [&](std::string_view piece) {
    out.clear();
    appendJsonString(out, piece);
    return emit(out.view().substr(1, out.size() - 2));
  };
  const LongReport r = readRange(bytes, from, to, [&](std::string_view piece) {
    carry.append(piece);
    const auto continuation = [&](std::size_t i) { return (static_cast<unsigned char>(carry[i]) & 0xC0) == 0x80; };
    std::size_t cut = carry.size();
    for (std::size_t i = carry.size(); i-- > 0 && i + 4 > carry.size();) {
      if (!continuation(i)) {
        cut = i;
        break;
      }
    }
    const bool ok = escaped(std::string_view(carry).substr(0, cut));
    carry.erase(0, cut);
    return ok;
  });
  if (r != LongReport::written) return r;
  return escaped(carry) ? LongReport::written : LongReport::stopped;
}

}  // namespace

void LongLine::feed(std::string_view bytes) {
  if (bytes.empty()) return;
  if (pendingReturn_) {
    pendingReturn_ = false;
    take("\r");
  }
  if (bytes.back() == '\r') {
    pendingReturn_ = true;
    bytes.remove_suffix(1);
  }
  take(bytes);
}

void LongLine::take(std::string_view bytes) {
  length_ += bytes.size();
  if (!hasComma_) {
    const std::size_t comma = bytes.find(',');
    takeNumber(bytes.substr(0, comma));
    if (comma == std::string_view::npos) return;
    hasComma_ = true;
    bytes.remove_prefix(comma + 1);
  }
  takeKeyword(bytes);
}

void LongLine::takeNumber(std::string_view bytes) {
  numberLength_ += bytes.size();
  if (bytes.find_first_of("\"\r") != std::string_view::npos) numberQuoted_ = true;
  for (const char c : bytes) {
    if (compact_ && (isBlank(c) || c == '-')) continue;
    takeChecked(c);
  }
}

void LongLine::takeChecked(char c) {
  if (checkedLength_ < kHead) head_[checkedLength_] = c;
  if (checkedLength_ != 0) takeBody(last_);
  last_ = c;
  ++checkedLength_;
}

void LongLine::takeBody(char c) {
  const int digit = c - '0';
  if (digit < 0 || digit > 9) {
    bodyDigits_ = false;
  } else {
    const std::size_t place = bodyLength_ & 1U;
    luhn_[place] += static_cast<std::uint64_t>(detail::luhnStep(digit, true));
    luhn_[1 - place] += static_cast<std::uint64_t>(digit);
  }
  ++bodyLength_;
}

void LongLine::takeKeyword(std::string_view bytes) {
  if (bytes.find_first_of(",\"\r") != std::string_view::npos) keywordQuoted_ = true;
  for (const char c : bytes) {
    if (keywordLength_ < kHead) keyword_[keywordLength_] = c;
    ++keywordLength_;
    if (!compact_) continue;
    if (!trimStarted_) {
      if (isBlank(c)) continue;
      trimStarted_ = true;
    }
    if (trimmedLength_ < kHead) trimmed_[trimmedLength_] = c;
    ++trimmedLength_;
    if (!isBlank(c)) trimmedEnd_ = trimmedLength_;
  }
}

bool LongLine::detecting() const {
  if (!compact_)
    return std::string_view(keyword_.data(), std::min(keywordLength_, kHead)) == kDetectKeyword &&
           keywordLength_ == kDetectKeyword.size();
  if (trimmedEnd_ != kDetectKeyword.size()) return false;
  return std::equal(kDetectKeyword.begin(), kDetectKeyword.end(), trimmed_.begin(),
                    [](char l, char c) { return l == toLower(c); });
}

const NumberType* LongLine::type() const {
  if (!compact_) {
    if (keywordLength_ > kHead) return nullptr;
    return findByKeyword(std::string_view(keyword_.data(), keywordLength_));
  }
  if (trimmedEnd_ > kHead) return nullptr;
  return findByKeywordIgnoringCase(std::string_view(trimmed_.data(), trimmedEnd_));
}

Record LongLine::record(std::uint64_t lineNumber, std::string& scratch) const {
  Record record;
  record.line = lineNumber;
  record.number = kNumberMark;
  record.hasKeyword = hasComma_;
  record.keyword = hasComma_ ? kKeywordMark : std::string_view();
  record.type = type();
  record.detecting = record.type == nullptr && detecting();
  if (checkedLength_ <= kHead) {
    scratch.assign(head_.data(), checkedLength_);
  } else if ((record.type != nullptr && record.type->type == Type::bankcrd) || record.detecting) {
    // Any length is allowed only for bank cards: a two-character number with
    // the same last character, and a body of the same Luhn value (or a
    // non-digit when the body is not all digits), checks the same way, and
    // is of no type with a fixed length.
    const std::uint64_t sum = luhn_[(bodyLength_ - 1) & 1U];
    const int value = static_cast<int>((10 - sum % 10) % 10);
    scratch = {bodyDigits_ ? luhnBodyFor(value) : 'a', last_};
  } else {
    scratch.assign(kHead + 1, '0');  // longer than every fixed length
  }
  record.checked = scratch;
  record.standIn = checkedLength_ > kHead;
  if (record.type != nullptr) record.result = check(record.type->type, record.checked);
  if (record.detecting) record.detected = detect(record.checked);
  return record;
}

LongReport LongLine::writeReport(const ReportWriter& writer, std::uint64_t lineNumber, LineBytes bytes,
                                 const std::function<bool(std::string_view)>& emit, std::size_t readSize) const {
  // A file cut short since the line was checked fails before any of the
  // report is written, not in the middle of it.
  if (const std::optional<std::uint64_t> size = sys::regularFileSize(bytes.fd);
      size && (*size < bytes.offset || *size - bytes.offset < length_)) {
    return LongReport::readFailed;
  }
  std::string scratch;
  ByteBuffer shape;
  writer.append(shape, record(lineNumber, scratch));
  const FieldEscape escape = writer.fieldEscape();

  struct Field {
    std::size_t at;
    std::string_view mark;
    std::uint64_t from, to;
    bool quoted;
  };
  std::vector<Field> fields;
  const std::string_view view = shape.view();
  if (const std::size_t at = view.find(kNumberMark); at != std::string_view::npos) {
    fields.push_back({at, kNumberMark, 0, numberLength_, numberQuoted_});
  }
  if (const std::size_t at = view.find(kKeywordMark); at != std::string_view::npos) {
    fields.push_back({at, kKeywordMark, numberLength_ + 1, length_, keywordQuoted_});
  }
  std::sort(fields.begin(), fields.end(), [](const Field& a, const Field& b) { return a.at < b.at; });
  std::size_t done = 0;
  for (const Field& field : fields) {
    if (!emit(view.substr(done, field.at - done))) return LongReport::stopped;
    const LongReport r = writeField({bytes, readSize}, field.from, field.to, escape, field.quoted, emit);
    if (r != LongReport::written) return r;
    done = field.at + field.mark.size();
  }
  return emit(view.substr(done)) ? LongReport::written : LongReport::stopped;
}

}  // namespace verinum
