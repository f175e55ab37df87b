// tablemodel/conversions.h: day numbers, packed dates and times, element lists and messages.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "automation/dispatch_driver.h"
#include "automation/variant.h"
#include "language/language.h"

namespace tablemodel {

// The day number (abi/day_number.h) of an OLE date (its calendar day; the time of day is
// ignored); -1 when the date cannot be split.
std::int32_t DayNumberOfOleDate(double dOleDate) noexcept;
// year * 65536 + month * 256 + day of an OLE date, in 32 bits; -1 when it cannot be split.
std::int32_t PackDate(double dOleDate) noexcept;
// hour * 65536 + minute * 256 + second of an OLE date, in 32 bits; -1 when it cannot be split.
std::int32_t PackTime(double dOleDate) noexcept;
// The time of day of an OLE date as "hh:mm:ss"; empty when the date cannot be split (the text
// always fits the 14-byte buffer of a time field).
std::string FormatTime(double dOleDate);

// The elements of a multi-valued property of `item` (`nDispId`, read as VT_VARIANT), in index
// order and converted to the ANSI code page. A value that holds no array gives an empty list.
// An element that is not a string shows "Failed to read safe array" and reads as an empty text,
// so the list always has one entry per index. Automation errors propagate.
std::vector<std::string> ReadElementList(automation::DispatchDriver& item,
                                         automation::DispId nDispId);
// ReadElementList, where an item of a kind without the member has no elements.
std::vector<std::string> ReadElementListIfAny(automation::DispatchDriver& item,
                                              automation::DispId nDispId);

// The elements of an array value as ReadElementList reads them.
std::vector<std::string> ElementsOf(const automation::Variant& value);

// The strings of a keywords array joined with ", " in index order; an element that cannot be
// read shows "Failed to read safe array" and adds no text, but its ", " is still written. A
// value that holds no array gives an empty text.
std::string JoinKeywords(const automation::Variant& value);

// `text` in the ANSI code page (without a converter for ASCII and UTF-8 texts: values are read
// by the million). Throws CException when it cannot be converted, so no text is lost silently.
std::string AnsiTextOrThrow(const std::u16string& text);
// `text` in the ANSI code page, converted as AnsiTextOrThrow converts; empty when it cannot be
// converted (the Contact table's user texts read so).
inline std::string AnsiTextOrEmpty(const std::u16string& text) {
  std::string out;
  if (!automation::ConvertToAnsi(text, out)) out.clear();
  return out;
}

// Compares two texts as the system's comparison that ignores case does, in the current
// language's code page and locale (the field-list order and the key match of buffer-held
// texts): negative, 0 or positive. Throws CException when texts cannot be ordered at all.
int CompareTextNoCase(const char* pszLeft, const char* pszRight);

// Cuts ANSI text to at most `nMaxBytes` bytes without splitting a character of a UTF-8 ANSI
// code page.
std::string CutText(std::string text, std::size_t nMaxBytes);

// Shows a conversion problem to the user in a message box captioned with the module's title;
// reading goes on. Inside a CMessageScope a text is shown only the first time for its source.
void ShowConversionMessage(const char* pszText) noexcept;

// The conversion messages a table has shown since its last query set-up, by source (a field, or
// a list property it expands): a problem that every record has shows one box, not one a record.
class CShownMessages {
 public:
  // Whether `pszText` is yet to be shown for `pSource`; it counts as shown from now on.
  bool IsFirstTime(const void* pSource, const char* pszText);
  void Clear() noexcept { m_shown.clear(); }

 private:
  std::set<std::pair<const void*, std::string>> m_shown;
};

// While it lives, ShowConversionMessage on this thread shows each text once for `pSource` as
// `shown` keeps count. Scopes nest; the innermost counts. A scope's source may be moved on
// (`m_pSource`) for the next value it covers.
class CMessageScope {
 public:
  CMessageScope(CShownMessages& shown, const void* pSource) noexcept;
  ~CMessageScope();
  CMessageScope(const CMessageScope&) = delete;
  CMessageScope& operator=(const CMessageScope&) = delete;

  CShownMessages& m_shown;
  const void* m_pSource;
  CMessageScope* m_pOuter;
};

}  // namespace tablemodel
