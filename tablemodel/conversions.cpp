// tablemodel/conversions.cpp: day numbers, packed dates and times, element lists and messages.
#include "tablemodel/conversions.h"

#include <cmath>
#include <cstdio>

#include "abi/day_number.h"
#include "language/language.h"
#include "platform/exception.h"
#include "platform/platform.h"

namespace tablemodel {

namespace {

// The caption of every message box: the module's title in the driver's own resources.
constexpr std::uint16_t kModuleTitleId = 57344;

bool IsSplit(const automation::CDateParts& parts) noexcept { return parts.m_nYear != -1; }

}  // namespace

// ---------------------------------------------------------------------------------------------
// Day numbers
// ---------------------------------------------------------------------------------------------

namespace {

// From the calendar reform to the last year of day numbers an OLE day and a day number count
// the same days, so a date there needs no calendar parts: its day number is its day moved on.
constexpr std::int32_t kDayNumberOfOleDay0 = zv::DayNumberOfCivilDate(1899, 12, 30);
constexpr std::int32_t kFirstLinearOleDay =
    zv::DayNumberOfCivilDate(1582, 10, 15) - kDayNumberOfOleDay0;
constexpr std::int32_t kLastLinearOleDay =
    zv::DayNumberOfCivilDate(4500, 12, 31) - kDayNumberOfOleDay0;

}  // namespace

std::int32_t DayNumberOfOleDate(double dOleDate) noexcept {
  std::int32_t nDay = 0;
  if (automation::CalendarDayOfOleDate(dOleDate, nDay) && nDay >= kFirstLinearOleDay &&
      nDay <= kLastLinearOleDay)
    return nDay + kDayNumberOfOleDay0;
  automation::CDateParts parts = automation::SplitDate(dOleDate);
  return zv::DayNumberOfCivilDate(parts.m_nYear, parts.m_nMonth, parts.m_nDay);
}

std::int32_t PackDate(double dOleDate) noexcept {
  automation::CDateParts parts = automation::SplitDate(dOleDate);
  if (!IsSplit(parts)) return -1;
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(parts.m_nYear) * 65536u +
                                   static_cast<std::uint32_t>(parts.m_nMonth) * 256u +
                                   static_cast<std::uint32_t>(parts.m_nDay));
}

std::int32_t PackTime(double dOleDate) noexcept {
  automation::CDateParts parts = automation::SplitDate(dOleDate);
  if (!IsSplit(parts)) return -1;
  return parts.m_nHour * 65536 + parts.m_nMinute * 256 + parts.m_nSecond;
}

std::string FormatTime(double dOleDate) {
  unsigned anParts[3] = {};
  std::int32_t nDay = 0;
  std::int32_t nSecond = 0;
  if (automation::CalendarDayAndSecondOfOleDate(dOleDate, nDay, nSecond) &&
      nDay >= kFirstLinearOleDay && nDay <= kLastLinearOleDay) {
    // A day well inside the years that have parts: the time is its second's, without the
    // calendar date.
    anParts[0] = static_cast<unsigned>(nSecond / 3600);
    anParts[1] = static_cast<unsigned>(nSecond / 60 % 60);
    anParts[2] = static_cast<unsigned>(nSecond % 60);
  } else {
    automation::CDateParts parts = automation::SplitDate(dOleDate);
    // Parts of -1 would print as ten-digit numbers and overrun the field: no text instead.
    if (!IsSplit(parts)) return std::string();
    anParts[0] = static_cast<unsigned>(parts.m_nHour);
    anParts[1] = static_cast<unsigned>(parts.m_nMinute);
    anParts[2] = static_cast<unsigned>(parts.m_nSecond);
  }
  // "hh:mm:ss"; each part is below 60 (hours below 24).
  std::string text(8, ':');
  for (int i = 0; i < 3; ++i) {
    text[static_cast<std::size_t>(i * 3)] = static_cast<char>('0' + anParts[i] / 10);
    text[static_cast<std::size_t>(i * 3 + 1)] = static_cast<char>('0' + anParts[i] % 10);
  }
  return text;
}

// ---------------------------------------------------------------------------------------------
// Element lists and keywords
// ---------------------------------------------------------------------------------------------

namespace {

// The element's text, or false when it is not a string (SafeArrayGetElement into a BSTR fails).
bool ReadElement(const automation::Variant& element, std::string& text) {
  if (element.Type() != automation::VT_BSTR) return false;
  text = AnsiTextOrThrow(element.GetBstr());
  return true;
}

}  // namespace

std::string AnsiTextOrThrow(const std::u16string& text) {
  std::string out;
  // A text that silently became empty would be a category, name or value lost without a trace:
  // the read fails with a message instead, as for any other failed read of Outlook.
  if (!automation::ConvertToAnsi(text, out)) {
    throw CException("A text of Outlook cannot be converted to the system code page.");
  }
  return out;
}

std::vector<std::string> ElementsOf(const automation::Variant& value) {
  std::vector<std::string> elements;
  if (!value.IsArray()) return elements;
  const automation::SafeArray& array = value.GetArray();
  elements.reserve(array.m_elements.size());
  for (const automation::Variant& element : array.m_elements) {
    std::string text;
    if (!ReadElement(element, text)) ShowConversionMessage("Failed to read safe array");
    elements.push_back(std::move(text));
  }
  return elements;
}

std::vector<std::string> ReadElementList(automation::DispatchDriver& item,
                                         automation::DispId nDispId) {
  return ElementsOf(item.GetVariant(nDispId));
}

std::vector<std::string> ReadElementListIfAny(automation::DispatchDriver& item,
                                              automation::DispId nDispId) {
  try {
    return ReadElementList(item, nDispId);
  } catch (const automation::AutomationError& error) {
    if (!automation::IsMissingMember(error)) throw;
    return {};
  }
}

std::string JoinKeywords(const automation::Variant& value) {
  std::string joined;
  if (!value.IsArray()) return joined;
  const std::vector<automation::Variant>& elements = value.GetArray().m_elements;
  for (std::size_t i = 0; i < elements.size(); ++i) {
    std::string text;
    if (ReadElement(elements[i], text)) {
      joined += text;
    } else {
      ShowConversionMessage("Failed to read safe array");
    }
    if (i + 1 < elements.size()) joined += ", ";
  }
  return joined;
}

int CompareTextNoCase(const char* pszLeft, const char* pszRight) {
  return platform::CompareTextIgnoringCase(pszLeft, pszRight, language::CurrentCodePage(),
                                           language::CurrentLanguageCode().c_str());
}

std::string CutText(std::string text, std::size_t nMaxBytes) {
  if (text.size() <= nMaxBytes) return text;
  std::size_t n = nMaxBytes;
  if (platform::GetAnsiCodePage() == 65001) {
    // Back off over continuation bytes so that no character is cut in half.
    while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
  }
  text.resize(n);
  return text;
}

namespace {
thread_local CMessageScope* t_pMessageScope = nullptr;
}  // namespace

bool CShownMessages::IsFirstTime(const void* pSource, const char* pszText) {
  return m_shown.emplace(pSource, pszText).second;
}

CMessageScope::CMessageScope(CShownMessages& shown, const void* pSource) noexcept
    : m_shown(shown), m_pSource(pSource), m_pOuter(t_pMessageScope) {
  t_pMessageScope = this;
}

CMessageScope::~CMessageScope() { t_pMessageScope = m_pOuter; }

void ShowConversionMessage(const char* pszText) noexcept {
  try {
    if (t_pMessageScope != nullptr &&
        !t_pMessageScope->m_shown.IsFirstTime(t_pMessageScope->m_pSource, pszText))
      return;
    platform::ShowMessageBox(language::LoadOwnString(kModuleTitleId), pszText);
  } catch (...) {
    // A message that cannot even be shown must not end the read.
  }
}

}  // namespace tablemodel
