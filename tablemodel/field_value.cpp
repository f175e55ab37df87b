// tablemodel/field_value.cpp: writing values into the flat record and the key buffer.
#include "tablemodel/field_value.h"

#include <cstring>

#include "tablemodel/memo_file.h"
#include "platform/exception.h"
#include "tablemodel/sql_field.h"

CSQLFieldValue::CSQLFieldValue() noexcept : m_nKind(kKindNone), m_pField(nullptr), m_bNull(0) {
  std::memset(&m_value, 0, sizeof m_value);
}

CSQLFieldValue::~CSQLFieldValue() { Clear(); }

void CSQLFieldValue::Clear() noexcept {
  // Kind 3 points at m_text, which stays for the next text.
  if (m_nKind == kKindBuffer) delete[] m_value.pszBuffer;
  m_nKind = kKindNone;
  std::memset(&m_value, 0, sizeof m_value);
}

void CSQLFieldValue::Reset() noexcept {
  Clear();
  m_pField = nullptr;
  m_bNull = 0;
}

void CSQLFieldValue::SetText(std::string text) {
  Clear();
  m_text = std::move(text);
  UseTextStorage();
}

std::string& CSQLFieldValue::TextStorage() noexcept {
  // Left as it is: the caller replaces it whole, and a text no longer than the one before then
  // costs no filling of the buffer.
  Clear();
  return m_text;
}

void CSQLFieldValue::UseTextStorage() noexcept {
  m_value.pString = &m_text;
  m_nKind = kKindString;
}

void CSQLFieldValue::SetTextBuffer(char* pszOwnedBuffer) {
  Clear();
  m_value.pszBuffer = pszOwnedBuffer;
  m_nKind = kKindBuffer;
}

void CSQLFieldValue::SetNullText() {
  Clear();
  m_value.pString = nullptr;
  m_nKind = kKindString;
}

void CSQLFieldValue::SetInteger(std::int32_t n) {
  Clear();
  m_value.nInteger = n;
}

void CSQLFieldValue::SetDouble(double d) {
  Clear();
  m_value.dDouble = d;
}

void CSQLFieldValue::SetByte(std::uint8_t b) {
  Clear();
  m_value.nByte = b;
}

void CSQLFieldValue::SetWord(std::uint16_t w) {
  Clear();
  m_value.nWord = w;
}

const char* CSQLFieldValue::GetText() const noexcept {
  if (m_nKind == kKindBuffer) return m_value.pszBuffer;
  if (m_nKind == kKindString)
    return m_value.pString != nullptr ? m_value.pString->c_str() : nullptr;
  return nullptr;
}

std::string ExpandTabs(const char* pszText) {
  const std::size_t nLength = std::strlen(pszText);
  std::string out;
  out.reserve(nLength);
  // Runs between tabs are appended whole: texts are long and tabs are rare.
  const char* p = pszText;
  const char* pEnd = pszText + nLength;
  while (p < pEnd) {
    const auto* pTab =
        static_cast<const char*>(std::memchr(p, '\t', static_cast<std::size_t>(pEnd - p)));
    if (pTab == nullptr) {
      out.append(p, pEnd);
      break;
    }
    out.append(p, pTab);
    out.append(8, ' ');
    p = pTab + 1;
  }
  return out;
}

namespace {

// Writes `pszText` with its tabs expanded into eight spaces at `pDest`, at most `nMax` bytes and
// a terminator, the way CopyText has always cut it, without building the expanded text first.
void WriteExpanded(const char* pszText, char* pDest, std::size_t nMax) {
  std::size_t n = 0;
  const char* p = pszText;
  while (*p != '\0' && n < nMax) {
    if (*p == '\t') {
      const std::size_t nSpaces = nMax - n < 8 ? nMax - n : 8;
      std::memset(pDest + n, ' ', nSpaces);
      n += nSpaces;
      ++p;
      continue;
    }
    // The run up to the next tab or the end, as much of it as fits (the library's strcspn goes
    // a byte at a time on this machine; strnlen and memchr do not).
    std::size_t nRun = strnlen(p, nMax - n);
    if (const void* pTab = std::memchr(p, '\t', nRun))
      nRun = static_cast<std::size_t>(static_cast<const char*>(pTab) - p);
    std::memcpy(pDest + n, p, nRun);
    n += nRun;
    p += nRun;
  }
  pDest[n] = '\0';
}

}  // namespace

namespace {

// ---------------------------------------------------------------------------------------------
// Type 11: text, in either form
// ---------------------------------------------------------------------------------------------

zv::Result CopyText(const CSQLFieldValue& value, void* pDest, std::uint16_t* pIsNull) {
  if (value.m_nKind != CSQLFieldValue::kKindBuffer && value.m_nKind != CSQLFieldValue::kKindString)
    return zv::kResultOk;  // no text storage: nothing to write, the null flag stays as it is
  const char* pszText = value.GetText();
  std::uint16_t nLength = value.m_pField->m_nLength;
  if (pszText == nullptr || nLength == 0) {
    *pIsNull = 1;
    return zv::kResultOk;
  }
  WriteExpanded(pszText, static_cast<char*>(pDest), nLength - 1u);
  return zv::kResultOk;
}

// ---------------------------------------------------------------------------------------------
// Type 13: memo, value form only
// ---------------------------------------------------------------------------------------------

zv::Result CopyMemo(const CSQLFieldValue& value, void* pDest, zv::MemoFile* pMemoFile,
                    std::uint16_t* pIsNull) {
  if (value.m_nKind != CSQLFieldValue::kKindBuffer && value.m_nKind != CSQLFieldValue::kKindString)
    return zv::kResultOk;
  const char* pszText = value.GetText();
  if (pszText == nullptr) pszText = "";  // absent = empty
  // Without a memo file there is no text to point to: the value is null, never a reference
  // made of whatever the engine's buffer held before.
  if (pMemoFile == nullptr) {
    *pIsNull = 1;
    return zv::kResultFailed;
  }
  // Tabs become eight spaces as the text goes into the file (its reference gives the length so
  // expanded); a text without tabs is written as it stands.
  std::uint32_t nExpanded = 0;
  std::uint32_t nWritten = 0;
  std::uint32_t nPosition = 0;
  if (!pMemoFile->WriteTabsExpanded(pszText, std::strlen(pszText), nExpanded, nWritten,
                                    nPosition) &&
      nExpanded != 0) {
    // A text that did not go into the file would come back as another text or none: the read
    // fails and says why.
    throw CException(pMemoFile->GetError());
  }
  zv::MemoReference reference{zv::kMemoReferenceMagic, nExpanded, nPosition};
  std::memcpy(pDest, &reference, sizeof reference);
  return zv::kResultOk;
}

}  // namespace

zv::Result CSQLFieldValue::CopyTo(void* pDest, zv::MemoFile* pMemoFile, std::uint16_t* pIsNull) {
  *pIsNull = m_bNull != 0 ? 1 : 0;
  if (m_pField == nullptr) {
    *pIsNull = 1;
    return zv::kResultBadArgument;
  }
  switch (m_pField->m_nType) {
    case 0:
    case 1:
    case zv::kTypeBoolean:
      std::memcpy(pDest, m_value.abRaw, 1);
      return zv::kResultOk;
    case 2:
    case 3:
      std::memcpy(pDest, m_value.abRaw, 2);
      return zv::kResultOk;
    case 4:
    case 5:
    case zv::kTypeDayNumber:
      std::memcpy(pDest, m_value.abRaw, 4);
      return zv::kResultOk;
    case 6:
    case zv::kTypeCurrency:
      std::memcpy(pDest, m_value.abRaw, 8);
      return zv::kResultOk;
    case zv::kTypeText:
      return CopyText(*this, pDest, pIsNull);
    case zv::kTypeMemo:
      return CopyMemo(*this, pDest, pMemoFile, pIsNull);
    default:  // 10, 12 and everything above 13 have no value form
      *pIsNull = 1;
      return zv::kResultBadArgument;
  }
}

zv::Result CSQLFieldValue::CopyKeyTo(void* pDest, std::uint16_t* pIsNull) {
  *pIsNull = 0;
  if (m_pField == nullptr) {
    *pIsNull = 1;
    return zv::kResultBadArgument;
  }
  switch (m_pField->m_nKeyType) {
    case 0:
    case 1:
      std::memcpy(pDest, m_value.abRaw, 1);
      return zv::kResultOk;
    case 2:
    case 3:
      std::memcpy(pDest, m_value.abRaw, 2);
      return zv::kResultOk;
    case 4:
    case 5:
    case zv::kTypeDayNumber:
      std::memcpy(pDest, m_value.abRaw, 4);
      return zv::kResultOk;
    case 6:
      std::memcpy(pDest, m_value.abRaw, 8);
      return zv::kResultOk;
    case zv::kTypeText:
      return CopyText(*this, pDest, pIsNull);
    default:
      *pIsNull = 1;
      return zv::kResultBadArgument;
  }
}
