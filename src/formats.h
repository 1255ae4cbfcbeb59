// The machine-readable report formats: CSV (RFC 4180) and JSON Lines.
#ifndef VERINUM_FORMATS_H_
#define VERINUM_FORMATS_H_

#include <memory>
#include <optional>
#include <string_view>

#include "report.h"
#include "settings.h"

namespace verinum {

/// What a run's reports are: their format, the templates of text reports,
/// whether they answer -detect, and the type of -to (or null).
struct ReportKind {
  Format format = Format::text;
  ReportMode mode = ReportMode::batch;
  bool detectMode = false;
  const NumberType* to = nullptr;
};

/// The writer of `kind`.
std::unique_ptr<ReportWriter> makeWriter(const ReportKind& kind);

/// The check character that belongs at the check position of the number as
/// checked, as it would appear there ('0'..'9', or 'X' for ten): known when
/// the length is right and the characters before it are all digits.
std::optional<char> expectedCharacter(const Record& record) noexcept;

/// The name of a record's outcome in records: valid, invalid, invalid_length,
/// checksum or unknown_type.
std::string_view verdictName(const Record& record) noexcept;

/// Appends `bytes` as a JSON string. Valid UTF-8 is kept as it is, but for
/// the quote, the backslash and control characters, which are escaped; each
/// byte that is not part of valid UTF-8 is written as the escape of the lone
/// surrogate U+DC00 plus the byte (\udc80 to \udcff), so the original bytes
/// can always be recovered.
void appendJsonString(ByteBuffer& out, std::string_view bytes);

/// One CSV record per line after a header line; lines end in CRLF. With a
/// type to convert to, a sixth field `converted`. A detecting record has the
/// labels of the types found, joined by ", ", as its type.
class CsvReports final : public ReportWriter {
 public:
  explicit CsvReports(const NumberType* to = nullptr) : to_(to) {}
  void begin(ByteBuffer& out) const override;
  void append(ByteBuffer& out, const Record& record) const override;
  [[nodiscard]] bool writesExpected() const override { return true; }

 private:
  const NumberType* to_;
};

/// One JSON object per line (JSON Lines); lines end in LF. The same fields
/// as CsvReports, null where CSV has an empty field.
class JsonReports final : public ReportWriter {
 public:
  explicit JsonReports(const NumberType* to = nullptr) : to_(to) {}
  void append(ByteBuffer& out, const Record& record) const override;
  [[nodiscard]] bool writesExpected() const override { return true; }

 private:
  const NumberType* to_;
};

}  // namespace verinum

#endif  // VERINUM_FORMATS_H_
