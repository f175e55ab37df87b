// host/cli/output.cpp: cells from driver values, and the table, CSV and JSON-lines writers.
#include "host/cli/output.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdarg>
#include <cstring>
#include <nlohmann/json.hpp>

#include "abi/day_number.h"
#include "host/text_encoding.h"

namespace cli {

// Turns driver values into typed cells and writes rows of them as CSV, JSON lines or an aligned
// table. CellOf picks the kind of cell from the value and its field, and CellText gives the text
// the CSV and table writers print. A caller gets a writer from MakeWriter, then calls Begin with
// the column names, Write for the rows and End to finish. The writers send their output through a
// COutput, which remembers its first error and refuses later writes.
Cell Cell::OfInteger(std::int64_t n) {
  Cell c;
  c.nKind = Kind::Integer;
  c.nInteger = n;
  return c;
}

Cell Cell::OfText(std::string text) {
  Cell c;
  c.nKind = Kind::Text;
  c.strText = std::move(text);
  return c;
}

// =============================================================================================
// Dates
// =============================================================================================

bool FormatDayNumber(std::int32_t nDayNumber, std::string& text) {
  zv::CCivilDate date{};
  // On failure the caller's text stays unchanged; CellOf relies on the result to decide whether it
  // has a date.
  if (!zv::CivilDateOfDayNumber(nDayNumber, date)) return false;
  char sz[32];
  // The width counts the minus sign, so a negative year gets five places to keep four digits: -44
  // prints as "-0044".
  std::snprintf(sz, sizeof sz, date.m_nYear < 0 ? "%05d-%02d-%02d" : "%04d-%02d-%02d", date.m_nYear,
                date.m_nMonth, date.m_nDay);
  text = sz;
  return true;
}

bool ParseDate(const std::string& text, std::int32_t& nYear, std::int32_t& nMonth,
               std::int32_t& nDay) {
  int y = 0, m = 0, d = 0;
  char szRest[2] = {};
  // The fourth conversion exists to catch leftovers: "2024-01-05x" converts four items and is
  // refused, while trailing blanks still give three. szRest holds that one character and its
  // terminator.
  if (std::sscanf(text.c_str(), "%d-%d-%d%1s", &y, &m, &d, szRest) != 3) return false;
  // There is no year 0, and the day is bounded by 31 whatever the month. The results are assigned
  // only after this test, so a refused text changes none of them.
  if (m < 1 || m > 12 || d < 1 || d > 31 || y < -4713 || y > 9999 || y == 0) return false;
  nYear = y;
  nMonth = m;
  nDay = d;
  return true;
}

// =============================================================================================
// Cells
// =============================================================================================

Cell CellOf(const host::Value& value, const host::FieldInfo& field, unsigned nDriverCodePage) {
  Cell cell;
  switch (value.nKind) {
    case host::Value::Kind::Null:
    case host::Value::Kind::NotDeliverable:
      return cell;
    case host::Value::Kind::Integer:
      if (field.nType == 8) {
        cell.nKind = Cell::Kind::Bool;
        // A nonzero value of another size, such as -1, is stored as 1.
        cell.nInteger = value.nInteger != 0 ? 1 : 0;
      } else if (field.nType == 9) {
        // A day number with no calendar date leaves the cell in its default state, the same as a
        // null value.
        if (FormatDayNumber(static_cast<std::int32_t>(value.nInteger), cell.strText)) {
          cell.nKind = Cell::Kind::Date;
        }
      } else {
        cell.nKind = Cell::Kind::Integer;
        cell.nInteger = value.nInteger;
      }
      return cell;
    case host::Value::Kind::Double:
      cell.nKind = Cell::Kind::Real;
      cell.dReal = value.dDouble;
      return cell;
    case host::Value::Kind::Text: {
      cell.nKind = Cell::Kind::Text;
      // Only these texts come in the driver's code page; others are converted with 0, which stands
      // for the system's ANSI code page.
      const bool bEnumerationText = field.nType == 11 && field.nKeyType == 4;
      cell.strText = host::ToUtf8(value.strText, bEnumerationText ? nDriverCodePage : 0);
      return cell;
    }
  }
  return cell;
}

std::string FieldNameText(const host::FieldInfo& field, unsigned nDriverCodePage,
                          const std::string& strUserSuffix) {
  const std::string& name = field.strName;
  // A user-defined field's name joins two encodings, so it is cut at the suffix and each part
  // converted by itself. With the suffix "_usr", "Size_usr" has 8 bytes and is cut at 8 - 4 = 4.
  // The size test keeps that subtraction from wrapping, and an empty suffix is excluded because it
  // would match every name.
  if (field.nStringId == 0 && !strUserSuffix.empty() && name.size() >= strUserSuffix.size() &&
      name.compare(name.size() - strUserSuffix.size(), strUserSuffix.size(), strUserSuffix) == 0) {
    const std::size_t nProperty = name.size() - strUserSuffix.size();
    return host::ToUtf8(name.substr(0, nProperty), 0) +
           host::ToUtf8(strUserSuffix, nDriverCodePage);
  }
  return host::ToUtf8(name, nDriverCodePage);
}

namespace {

std::string RealText(double d) {
  if (!std::isfinite(d)) return std::isnan(d) ? "NaN" : (d > 0 ? "Infinity" : "-Infinity");
  // The shortest of the usual precisions that reads back as the same number.
  char sz[40];
  // 0.1 already reads back equal at 15 digits and prints as "0.1"; the sum 0.1 + 0.2 needs 17 and
  // prints as 0.30000000000000004.
  for (int nDigits : {15, 16, 17}) {
    std::snprintf(sz, sizeof sz, "%.*g", nDigits, d);
    if (std::strtod(sz, nullptr) == d) break;
  }
  return sz;
}

}  // namespace

std::string CellText(const Cell& cell) {
  switch (cell.nKind) {
    case Cell::Kind::Null:
      // Null and empty text look alike here; only the JSON writer, which works from the kind,
      // keeps them apart.
      return {};
    case Cell::Kind::Integer:
      return std::to_string(cell.nInteger);
    case Cell::Kind::Real:
      return RealText(cell.dReal);
    case Cell::Kind::Bool:
      return cell.nInteger != 0 ? "true" : "false";
    case Cell::Kind::Text:
    case Cell::Kind::Date:
      return cell.strText;
  }
  return {};
}

// =============================================================================================
// The output stream
// =============================================================================================

bool COutput::Check(bool bWritten) {
  // The stream's error flag as well: a buffered write reports success even when the flush it
  // caused failed.
  if (m_nError == 0 && (!bWritten || std::ferror(m_pFile) != 0))
    m_nError = errno != 0 ? errno : EIO;
  // The first error stays in m_nError, so later calls cannot hide it or replace its cause.
  return m_nError == 0;
}

bool COutput::Write(const std::string& text) {
  if (m_nError != 0) return false;
  // Cleared so that Check reads a code set by this call and not an old one; if the call sets none,
  // Check records EIO.
  errno = 0;
  return Check(std::fwrite(text.data(), 1, text.size(), m_pFile) == text.size());
}

bool COutput::Printf(const char* pszFormat, ...) {
  std::va_list args;
  va_start(args, pszFormat);
  std::va_list again;
  // The measuring pass uses up args, so the formatting pass needs its own copy.
  va_copy(again, args);
  const int nLength = std::vsnprintf(nullptr, 0, pszFormat, args);
  va_end(args);
  std::string text(nLength > 0 ? static_cast<std::size_t>(nLength) : 0, '\0');
  // The extra byte is the terminator, which lands on the string's own closing null. A negative
  // length from a format error skips this step and writes an empty text.
  if (nLength > 0) std::vsnprintf(&text[0], text.size() + 1, pszFormat, again);
  va_end(again);
  return Write(text);
}

// Buffered text may fail only when flushed, so the writers flush in End to bring such an error to
// light.
bool COutput::Flush() {
  if (m_nError != 0) return false;
  errno = 0;
  return Check(std::fflush(m_pFile) == 0);
}

bool ParseFormat(const std::string& text, Format& format) {
  if (text == "table") {
    format = Format::Table;
  } else if (text == "csv") {
    format = Format::Csv;
  } else if (text == "json") {
    format = Format::Json;
  } else {
    // An unknown word leaves format unchanged; the match is exact, so "CSV" is refused.
    return false;
  }
  return true;
}

namespace {

// =============================================================================================
// CSV (RFC 4180: CRLF line ends, a field quoted when it holds a comma, quote or line break)
// =============================================================================================

class CCsvWriter : public CRecordWriter {
 public:
  explicit CCsvWriter(COutput& out) : m_out(out) {}
  // The result can be dropped because COutput keeps the error, and the next Write returns false.
  void Begin(const std::vector<std::string>& columns) override { (void)WriteRow(columns); }
  bool Write(const std::vector<Cell>& cells) override {
    std::vector<std::string> fields;
    fields.reserve(cells.size());
    for (const Cell& c : cells) fields.push_back(CellText(c));
    return WriteRow(fields);
  }
  void End() override { (void)m_out.Flush(); }

 private:
  bool WriteRow(const std::vector<std::string>& fields) {
    std::string line;
    for (std::size_t i = 0; i < fields.size(); ++i) {
      if (i > 0) line.push_back(',');
      const std::string& f = fields[i];
      // Only fields with a special character are quoted, and inner quotes are doubled: a "b", c
      // becomes "a ""b"", c".
      if (f.find_first_of(",\"\r\n") == std::string::npos) {
        line += f;
        continue;
      }
      line.push_back('"');
      for (char c : f) {
        if (c == '"') line.push_back('"');
        line.push_back(c);
      }
      line.push_back('"');
    }
    line += "\r\n";
    return m_out.Write(line);
  }
  COutput& m_out;
};

// =============================================================================================
// JSON lines: one object per record, keys in column order
// =============================================================================================

class CJsonWriter : public CRecordWriter {
 public:
  explicit CJsonWriter(COutput& out) : m_out(out) {}
  // Prints nothing; the names are kept as keys, so a result without records gives empty output.
  void Begin(const std::vector<std::string>& columns) override { m_columns = columns; }
  bool Write(const std::vector<Cell>& cells) override {
    // The ordered type keeps keys in insertion order, where the plain json type would sort them by
    // name.
    nlohmann::ordered_json object = nlohmann::ordered_json::object();
    for (std::size_t i = 0; i < cells.size() && i < m_columns.size(); ++i) {
      const Cell& c = cells[i];
      nlohmann::ordered_json& v = object[m_columns[i]];
      switch (c.nKind) {
        case Cell::Kind::Null:
          v = nullptr;
          break;
        case Cell::Kind::Integer:
          v = c.nInteger;
          break;
        case Cell::Kind::Real:
          if (std::isfinite(c.dReal)) {
            v = c.dReal;
          } else {
            v = nullptr;  // JSON has no infinities
          }
          break;
        case Cell::Kind::Bool:
          v = c.nInteger != 0;
          break;
        case Cell::Kind::Text:
        case Cell::Kind::Date:
          v = c.strText;
          break;
      }
    }
    // Texts are UTF-8 already; anything invalid is replaced rather than ending the output.
    std::string line = object.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    // An indent of -1 keeps the object on one line, and line breaks inside texts are escaped, so
    // this is the only real one in the record.
    line.push_back('\n');
    return m_out.Write(line);
  }
  void End() override { (void)m_out.Flush(); }

 private:
  COutput& m_out;
  std::vector<std::string> m_columns;
};

// =============================================================================================
// Aligned table: widths from the first rows, then every row cut to them
// =============================================================================================

class CTableWriter : public CRecordWriter {
 public:
  CTableWriter(COutput& out, int nWidth, std::FILE* pNotes, std::string strWho)
      : m_out(out), m_nWidth(nWidth), m_pNotes(pNotes), m_strWho(std::move(strWho)) {}

  void Begin(const std::vector<std::string>& columns) override { m_columns = columns; }

  bool Write(const std::vector<Cell>& cells) override {
    if (m_bLaidOut) {
      PrintRow(cells);
      return !m_out.Failed();
    }
    m_sample.push_back(cells);
    // The first 199 rows are only held back; the 200th triggers the layout and prints them all.
    // Later rows go straight out, so memory does not grow with the result.
    if (m_sample.size() >= kSampleRows) Flush();
    return !m_out.Failed();
  }

  void End() override {
    // A result with fewer rows than the sample is laid out here; with none, the header and rule
    // still appear.
    if (!m_bLaidOut) Flush();
    (void)m_out.Flush();
  }

 private:
  // Enough rows to size the columns well; later rows are cut to the widths these give.
  static constexpr std::size_t kSampleRows = 200;
  // A column narrowed to fit the width keeps at least this many characters.
  static constexpr std::size_t kMinColumn = 12;

  // A cell as one line: control characters (line breaks in memo texts) become spaces.
  static std::string Flat(const std::string& text) {
    std::string out = text;
    for (char& c : out)
      if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = ' ';
    return out;
  }

  void Flush() {
    // Must come before the rows: it sets the widths, alignment and shown columns that PrintLine
    // reads, and prints the header.
    LayOut();
    m_bLaidOut = true;
    for (const std::vector<Cell>& row : m_sample) PrintRow(row);
    m_sample.clear();
    m_sample.shrink_to_fit();
  }

  void LayOut() {
    const std::size_t nColumns = m_columns.size();
    m_widths.assign(nColumns, 0);
    m_bRight.assign(nColumns, false);
    std::vector<bool> bAllNumbers(nColumns, true), bAllEmpty(nColumns, true);
    for (std::size_t i = 0; i < nColumns; ++i) m_widths[i] = host::Utf8Length(m_columns[i]);
    for (const std::vector<Cell>& row : m_sample) {
      for (std::size_t i = 0; i < nColumns && i < row.size(); ++i) {
        std::string text = Flat(CellText(row[i]));
        m_widths[i] = std::max(m_widths[i], host::Utf8Length(text));
        // Nulls do not count against a numeric column, so gaps among numbers leave it
        // right-aligned.
        if (row[i].nKind != Cell::Kind::Integer && row[i].nKind != Cell::Kind::Real &&
            row[i].nKind != Cell::Kind::Null) {
          bAllNumbers[i] = false;
        }
        if (!text.empty()) bAllEmpty[i] = false;
      }
    }
    m_shown.clear();
    for (std::size_t i = 0; i < nColumns; ++i) {
      // Without rows bAllNumbers is still true everywhere, so the sample is checked as well.
      m_bRight[i] = bAllNumbers[i] && !m_sample.empty();
      m_shown.push_back(i);
    }
    // A width of 0 means no limit, and the columns keep their full widths.
    if (m_nWidth > 0) FitWidth(static_cast<std::size_t>(m_nWidth), bAllEmpty);
    std::string rule;
    for (std::size_t k = 0; k < m_shown.size(); ++k) {
      if (k > 0) rule += "  ";
      rule += std::string(m_widths[m_shown[k]], '-');
    }
    PrintLine(m_columns, false);
    (void)m_out.Write(rule + "\n");
  }

  std::size_t Total() const {
    // Two blanks stand between columns: widths 10, 20 and 5 give 35 + 4 = 39. The empty case is
    // separate because size() - 1 would wrap.
    std::size_t n = m_shown.empty() ? 0 : 2 * (m_shown.size() - 1);
    for (std::size_t i : m_shown) n += m_widths[i];
    return n;
  }

  void FitWidth(std::size_t nLimit, const std::vector<bool>& bAllEmpty) {
    const std::size_t nAll = m_shown.size();
    // Too wide: columns with nothing to show go first, from the right.
    for (std::size_t k = m_shown.size(); k-- > 0 && Total() > nLimit && m_shown.size() > 1;) {
      // Going from the right, an erase shifts only positions already visited, so k stays valid.
      if (bAllEmpty[m_shown[k]]) m_shown.erase(m_shown.begin() + static_cast<long>(k));
    }
    // Then the widest column loses a character at a time, down to the minimum.
    while (Total() > nLimit && !m_shown.empty()) {
      // On a tie the leftmost column shrinks first. Widths 40 and 30 with a limit of 60 start at
      // 72: the first falls to 30, then each loses one, ending at 29 and 29.
      std::size_t nWidest = m_shown[0];
      for (std::size_t i : m_shown)
        if (m_widths[i] > m_widths[nWidest]) nWidest = i;
      // If the widest is at the minimum, no column has more to give, and dropping columns is the
      // remaining way to fit.
      if (m_widths[nWidest] <= kMinColumn) break;
      --m_widths[nWidest];
    }
    // Then the last columns.
    while (m_shown.size() > 1 && Total() > nLimit) m_shown.pop_back();
    // A single remaining column may go below kMinColumn, but never below one character.
    if (m_shown.size() == 1 && m_widths[m_shown[0]] > nLimit)
      m_widths[m_shown[0]] = std::max<std::size_t>(nLimit, 1);
    // Sent to the notes stream so that it does not mix with the table; columns that were merely
    // narrowed cause no note.
    if (m_shown.size() < nAll && m_pNotes != nullptr) {
      std::string note = m_strWho + ": " + std::to_string(nAll - m_shown.size()) + " of " +
                         std::to_string(nAll) + " columns do not fit the terminal's " +
                         std::to_string(nLimit) +
                         " columns and are left out (empty ones first); choose fewer with "
                         "--fields or use --format csv or json\n";
      std::fputs(note.c_str(), m_pNotes);
    }
  }

  void PrintRow(const std::vector<Cell>& cells) {
    std::vector<std::string> texts;
    texts.reserve(cells.size());
    // Hidden columns are converted too, because PrintLine looks texts up by original column index.
    for (const Cell& c : cells) texts.push_back(CellText(c));
    PrintLine(texts, true);
  }

  // Prints the shown columns of `texts` (one per column).
  void PrintLine(const std::vector<std::string>& texts, bool bAlign) {
    std::string line;
    for (std::size_t k = 0; k < m_shown.size(); ++k) {
      const std::size_t i = m_shown[k];
      // A row shorter than the header prints blanks for its missing cells.
      std::string text = Flat(i < texts.size() ? texts[i] : std::string());
      std::size_t nLength = host::Utf8Length(text);
      if (nLength > m_widths[i]) {
        // One place is kept for the ellipsis: a width of 12 shows 11 characters and the mark.
        text = host::Utf8Prefix(text, m_widths[i] > 0 ? m_widths[i] - 1 : 0) + "\xE2\x80\xA6";
        // Keeps the subtraction for the padding below from wrapping.
        nLength = m_widths[i];
      }
      std::string pad(m_widths[i] - nLength, ' ');
      if (k > 0) line += "  ";
      if (bAlign && m_bRight[i]) {
        line += pad + text;
      } else {
        line += text;
        if (k + 1 < m_shown.size()) line += pad;  // no trailing blanks
      }
    }
    line.push_back('\n');
    (void)m_out.Write(line);
  }

  // Held by reference, so the stream must outlive the writer.
  COutput& m_out;
  int m_nWidth;
  std::FILE* m_pNotes;
  std::string m_strWho;
  std::vector<std::string> m_columns;
  std::vector<std::vector<Cell>> m_sample;
  std::vector<std::size_t> m_widths;
  std::vector<bool> m_bRight;
  std::vector<std::size_t> m_shown;  // the columns printed, in order
  // Once true, widths and shown columns no longer change.
  bool m_bLaidOut = false;
};

}  // namespace

std::unique_ptr<CRecordWriter> MakeWriter(Format format, COutput& out, int nWidth,
                                          std::FILE* pNotes, const std::string& strWho) {
  switch (format) {
    case Format::Csv:
      return std::make_unique<CCsvWriter>(out);
    case Format::Json:
      return std::make_unique<CJsonWriter>(out);
    case Format::Table:
      break;
  }
  // The table is also the fallback for a format value outside the switch. Only this writer uses
  // the width, the notes stream and the name.
  return std::make_unique<CTableWriter>(out, nWidth, pNotes, strWho);
}

}  // namespace cli
