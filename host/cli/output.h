// host/cli/output.h: typed cells, the stream the command's results go to, and the three output
// formats of the command (aligned table, CSV, JSON lines), each written as the records arrive.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "host/engine.h"

namespace cli {

// One printed value, already in UTF-8.
struct CCell {
  enum class Kind { kNull, kInteger, kReal, kBool, kText, kDate };
  Kind m_nKind = Kind::kNull;
  std::int64_t m_nInteger = 0;  // Integer, and Bool (0 or 1)
  double m_dReal = 0;
  std::string m_strText;  // Text, and Date as YYYY-MM-DD

  static CCell Null() { return CCell{}; }
  static CCell OfInteger(std::int64_t n);
  static CCell OfText(std::string text);
};

// The calendar date of a day number (the Julian day number minus one; Julian calendar before
// 1582-10-15, Gregorian from then on) as YYYY-MM-DD. False for a negative day number, which the
// driver gives for dates it cannot number.
bool FormatDayNumber(std::int32_t nDayNumber, std::string& text);
// The parts of a YYYY-MM-DD date; false when the text is no such date.
bool ParseDate(const std::string& text, std::int32_t& nYear, std::int32_t& nMonth,
               std::int32_t& nDay);

// A value of field `field` as the driver delivered it, its text converted from the code page it
// comes in: an enumeration's text (a text whose key form is a number) is the driver's own, in
// `nDriverCodePage`; every other text is an item's, in the system's ANSI code page.
CCell CellOf(const host::CValue& value, const host::CFieldInfo& field, unsigned nDriverCodePage);

// The name of `field` in UTF-8. A built-in field's name is the driver's own text, in
// `nDriverCodePage`; a user-defined field's is the item property's name (ANSI code page)
// followed by the driver's `strUserSuffix` (" (User Defined)" in the driver's language).
std::string FieldNameText(const host::CFieldInfo& field, unsigned nDriverCodePage,
                          const std::string& strUserSuffix);

// The text of a cell in CSV and in the table: empty for null, true/false, numbers in their
// shortest exact form.
std::string CellText(const CCell& cell);

// A stream the command writes its results to. The first write that fails is kept with its
// reason and nothing is written after it, so a command can stop as soon as its output is lost.
class COutput {
 public:
  explicit COutput(std::FILE* pFile) noexcept : m_pFile(pFile) {}
  // Each false once a write has failed, this one or an earlier one.
  bool Write(const std::string& text);
  bool Printf(const char* pszFormat, ...);
  bool Flush();
  bool Failed() const noexcept { return m_nError != 0; }
  // The errno of the write that failed (EPIPE: the reader has gone); 0 while none has.
  int Error() const noexcept { return m_nError; }

 private:
  // Keeps the reason when the stream has failed; false then.
  bool Check(bool bWritten);
  std::FILE* m_pFile;
  int m_nError = 0;
};

enum class Format { kTable, kCsv, kJson };
// Parses "table", "csv" or "json".
bool ParseFormat(const std::string& text, Format& format);

// Writes records in one format to a stream. Write may be called any number of times between
// Begin and End; a writer holds at most a bounded number of records at a time. Write answers
// whether the stream still takes records: false once a write to it has failed.
class CRecordWriter {
 public:
  virtual ~CRecordWriter() = default;
  virtual void Begin(const std::vector<std::string>& columns) = 0;
  [[nodiscard]] virtual bool Write(const std::vector<CCell>& cells) = 0;
  virtual void End() = 0;
};

// `nWidth` is the table's width limit in columns (0: none); the table format tells on `pNotes`
// when it leaves columns out to keep within it, each note starting with `strWho`.
std::unique_ptr<CRecordWriter> MakeWriter(Format format, COutput& out, int nWidth,
                                          std::FILE* pNotes, const std::string& strWho);

}  // namespace cli
