#ifndef VERINUM_REPORT_H_
#define VERINUM_REPORT_H_

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "byte_buffer.h"
#include "number_types.h"
#include "output.h"
#include "record.h"

namespace verinum {

/// Turns records into bytes. Every mode that reports writes through one of
/// these, so a mode never knows which format it writes.
class ReportWriter {
 public:
  virtual ~ReportWriter() = default;
  /// Appends what comes before the first record.
  virtual void begin(ByteBuffer& out) const;
  /// Appends the report of `record`.
  virtual void append(ByteBuffer& out, const Record& record) const = 0;
  /// Whether the output file gets the console's bytes one byte later: without
  /// the first byte, and with a newline at the end once anything was written.
  [[nodiscard]] virtual bool fileLagsConsole() const { return false; }
  /// Whether its reports hold the expected check character.
  [[nodiscard]] virtual bool writesExpected() const { return false; }
};

/// Single-number reports end in a newline and put two blanks before VALID;
/// batch reports end without one (but for the checksum line) and put one.
enum class ReportMode : std::uint8_t { single, batch };

/// The length of the longest label of any type.
inline constexpr std::size_t kLongestLabel = [] {
  std::size_t longest = 0;
  for (const NumberType& t : kNumberTypes) {
    for (const std::string_view label : {t.label, t.checksumLabel, t.batchLabel, t.batchChecksumLabel}) {
      longest = std::max(longest, label.size());
    }
  }
  return longest;
}();

/// The text reports: a report is a newline, the number and the suffix of its
/// verdict (on the checksum line also the value and a newline); a record of
/// an unknown type has an empty report. The console gets a newline and the
/// report for each record, the file the report and a newline.
class TextReports final : public ReportWriter {
 public:
  explicit TextReports(ReportMode mode);
  void append(ByteBuffer& out, const Record& record) const override;
  [[nodiscard]] bool fileLagsConsole() const override { return true; }

  /// The text between the number and the end of its report (or, on the
  /// checksum line, the value).
  [[nodiscard]] std::string_view suffix(const NumberType& type, Verdict verdict) const {
    const Suffix& s = suffixOf(type, verdict);
    return {s.bytes.data(), s.size};
  }

 private:
  // Room for the longest suffix, copied whole whatever its length:
  // " (" LABEL ") -  INVALID LENGTH\n" is the longest form.
  static constexpr std::size_t kSuffixRoom = 48;
  static_assert(kLongestLabel + 21 <= kSuffixRoom);
  struct Suffix {
    std::array<char, kSuffixRoom> bytes{};
    std::size_t size = 0;
  };
  [[nodiscard]] const Suffix& suffixOf(const NumberType& type, Verdict verdict) const {
    return suffixes_[static_cast<std::size_t>(&type - kNumberTypes.data())][static_cast<std::size_t>(verdict)];
  }
  std::array<std::array<Suffix, 4>, kNumberTypes.size()> suffixes_;
  std::string_view valid_;  // what follows the labels of a valid number
};

/// Text with -to: the number a record converts to, or nothing, and a newline,
/// for each record; the console and the file get the same lines.
class ConvertedText final : public ReportWriter {
 public:
  explicit ConvertedText(const NumberType& to) : to_(to) {}
  void append(ByteBuffer& out, const Record& record) const override;

 private:
  const NumberType& to_;
};

/// Text of -detect: the labels of the types a number is valid as, one a line,
/// or one line saying that there is none.
class DetectedText final : public ReportWriter {
 public:
  void append(ByteBuffer& out, const Record& record) const override;
};

/// The line -detect shows for a number valid as no known type.
inline constexpr std::string_view kNoKnownType = "not a valid number of any known type";

/// The labels (or batch labels) of the types a detecting record found,
/// joined by ", ".
std::string detectedLabels(const Record& record, ReportMode mode);

/// The number `record` stands for written as a `to`: nothing unless the
/// record is valid and its type converts to `to`.
std::optional<std::string> convertedOf(const Record& record, const NumberType* to);

/// The suffix of `verdict` for `type` in `mode`, as TextReports uses it.
std::string reportSuffix(const NumberType& type, ReportMode mode, Verdict verdict);

/// Writes `value` in decimal at the end of `buffer`; returns the digits.
std::string_view formatDecimal(int value, std::array<char, 12>& buffer) noexcept;

/// Where report bytes go: the console, and the output file when it is open.
class ReportSink {
 public:
  /// A quiet sink leaves the console out.
  ReportSink(const ReportWriter& writer, Output& console, Output& file, bool quiet = false)
      : console_(console), file_(file), lag_(writer.fileLagsConsole()), quiet_(quiet) {}
  /// Sends `bytes` to both; false once the console has failed.
  bool write(std::string_view bytes);
  /// Completes the file's bytes.
  void finish();

  /// What a writer needs that decides itself when each output gets which
  /// bytes (batch mode: the file never gets a report before the console).
  [[nodiscard]] Output& console() const { return console_; }
  [[nodiscard]] Output& file() const { return file_; }
  [[nodiscard]] bool fileLags() const { return lag_; }
  [[nodiscard]] bool quiet() const { return quiet_; }

 private:
  Output& console_;
  Output& file_;
  bool lag_;
  bool quiet_;
  bool started_ = false;
};

}  // namespace verinum

#endif  // VERINUM_REPORT_H_
