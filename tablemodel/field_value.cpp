// tablemodel/field_value.cpp: writing values into the flat record and the key buffer.
#include "tablemodel/field_value.h"

#include <emmintrin.h>

#include <cstring>
#include <iterator>

#include "platform/exception.h"
#include "tablemodel/conversions.h"
#include "tablemodel/memo_file.h"
#include "tablemodel/sql_field.h"

namespace tablemodel {

CSQLFieldValue::CSQLFieldValue() noexcept : m_nKind(kKindNone), m_pField(nullptr), m_bNull(0) {
  std::memset(&m_value, 0, sizeof m_value);
}

CSQLFieldValue::~CSQLFieldValue() { Clear(); }

void CSQLFieldValue::Clear() noexcept {
  // Kind 3 points at m_text, which stays for the next text.
  if (m_nKind == kKindBuffer) delete[] m_value.m_pszBuffer;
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
  m_value.m_pString = &m_text;
  m_nKind = kKindString;
}

void CSQLFieldValue::SetTextBuffer(char* pszOwnedBuffer) {
  Clear();
  m_value.m_pszBuffer = pszOwnedBuffer;
  m_nKind = kKindBuffer;
}

void CSQLFieldValue::SetNullText() {
  Clear();
  m_value.m_pString = nullptr;
  m_nKind = kKindString;
}

void CSQLFieldValue::SetInteger(std::int32_t n) {
  Clear();
  m_value.m_nInteger = n;
}

void CSQLFieldValue::SetDouble(double d) {
  Clear();
  m_value.m_dDouble = d;
}

void CSQLFieldValue::SetByte(std::uint8_t b) {
  Clear();
  m_value.m_nByte = b;
}

void CSQLFieldValue::SetWord(std::uint16_t w) {
  Clear();
  m_value.m_nWord = w;
}

const char* CSQLFieldValue::GetText() const noexcept {
  if (m_nKind == kKindBuffer) return m_value.m_pszBuffer;
  if (m_nKind == kKindString)
    return m_value.m_pString != nullptr ? m_value.m_pString->c_str() : nullptr;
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

// Copies `n` bytes, fewer than 16, from `pFrom` to `pTo` in at most four moves, none past either
// end: two that overlap cover every length from a move's width to twice it.
inline void CopyBelow16(char* pTo, const char* pFrom, std::size_t n) {
  if (n >= 8) {
    const __m128i head = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(pFrom));
    const __m128i tail = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(pFrom + n - 8));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(pTo), head);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(pTo + n - 8), tail);
  } else if (n >= 4) {
    std::uint32_t nHead = 0;
    std::uint32_t nTail = 0;
    std::memcpy(&nHead, pFrom, 4);
    std::memcpy(&nTail, pFrom + n - 4, 4);
    std::memcpy(pTo, &nHead, 4);
    std::memcpy(pTo + n - 4, &nTail, 4);
  } else if (n > 0) {
    const char cFirst = pFrom[0];
    const char cMiddle = pFrom[n / 2];
    const char cLast = pFrom[n - 1];
    pTo[0] = cFirst;
    pTo[n / 2] = cMiddle;
    pTo[n - 1] = cLast;
  }
}

// Where the first tab or NUL of a 16-byte block is, one bit a byte.
inline unsigned StopsOf(__m128i block) {
  const __m128i stops = _mm_or_si128(_mm_cmpeq_epi8(block, _mm_set1_epi8('\t')),
                                     _mm_cmpeq_epi8(block, _mm_setzero_si128()));
  return static_cast<unsigned>(_mm_movemask_epi8(stops));
}

// Writes the first `nText` bytes of `pText` (up to a NUL among them) at `pDest` with its tabs
// expanded into eight spaces, cut to `nMax` bytes (a tab at the cut gives the spaces that fit),
// and a terminator, without building the expanded text first. Sixteen bytes at a time, and the
// last few through a block of 16 whose zeros past them end the search: field texts are short,
// and a library call or a loop per byte costs more than such a text.
void WriteExpanded(const char* pText, std::size_t nText, char* pDest, std::size_t nMax) {
  std::size_t i = 0;  // bytes read
  std::size_t n = 0;  // bytes written
  for (;;) {
    const std::size_t nLeft = nText - i;
    const std::size_t nRoom = nMax - n;
    std::size_t nRun = 0;  // bytes up to the next tab or NUL
    if (nLeft >= 16 && nRoom >= 16) {
      const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pText + i));
      const unsigned nStops = StopsOf(block);
      if (nStops == 0) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(pDest + n), block);
        i += 16;
        n += 16;
        continue;
      }
      nRun = static_cast<std::size_t>(__builtin_ctz(nStops));
      CopyBelow16(pDest + n, pText + i, nRun);
    } else {
      const std::size_t nPart = nLeft < nRoom ? nLeft : nRoom;  // fewer than 16
      alignas(16) char abPart[16] = {};
      CopyBelow16(abPart, pText + i, nPart);
      nRun = static_cast<std::size_t>(
          __builtin_ctz(StopsOf(_mm_load_si128(reinterpret_cast<const __m128i*>(abPart)))));
      CopyBelow16(pDest + n, abPart, nRun);
      if (nRun == nPart) {  // the text's end or the cut
        n += nRun;
        break;
      }
    }
    i += nRun;
    n += nRun;
    if (pText[i] == '\0') break;
    const std::size_t nSpaces = nMax - n < 8 ? nMax - n : 8;
    std::memset(pDest + n, ' ', nSpaces);
    n += nSpaces;
    ++i;
  }
  pDest[n] = '\0';
}

}  // namespace

void WriteTextField(const char* pText, std::size_t nText, std::uint16_t nLength, void* pDest,
                    std::uint16_t* pIsNull) {
  if (pText == nullptr || nLength == 0) {
    *pIsNull = 1;
    return;
  }
  WriteExpanded(pText, nText, static_cast<char*>(pDest), nLength - 1u);
}

void WriteMemoField(const char* pszText, void* pDest, MemoFile* pMemoFile, std::uint16_t* pIsNull) {
  if (pszText == nullptr) pszText = "";  // absent = empty
  // Without a memo file there is no text to point to: the value is null, never a reference
  // made of whatever the engine's buffer held before.
  if (pMemoFile == nullptr) {
    *pIsNull = 1;
    return;
  }
  // Tabs become eight spaces as the text goes into the file, and the reference gives the length
  // so expanded. An empty text takes no room: its reference has length 0 at the end.
  zv::MemoReference reference{};
  if (!pMemoFile->Append(pszText, std::strlen(pszText), reference) && reference.nLength != 0) {
    // A text that did not go into the file would come back as another text or none: the read
    // fails and says why.
    throw CException(pMemoFile->GetError());
  }
  std::memcpy(pDest, &reference, sizeof reference);
}

namespace {

// ---------------------------------------------------------------------------------------------
// Type 11: text, in either form
// ---------------------------------------------------------------------------------------------

void CopyText(const CSQLFieldValue& value, void* pDest, std::uint16_t* pIsNull) {
  if (value.m_nKind != CSQLFieldValue::kKindBuffer && value.m_nKind != CSQLFieldValue::kKindString)
    return;  // no text storage: nothing to write, the null flag stays as it is
  const char* pszText = value.GetText();
  WriteTextField(pszText, pszText != nullptr ? std::strlen(pszText) : 0, value.m_pField->m_nLength,
                 pDest, pIsNull);
}

// ---------------------------------------------------------------------------------------------
// Type 13: memo, value form only
// ---------------------------------------------------------------------------------------------

void CopyMemo(const CSQLFieldValue& value, void* pDest, MemoFile* pMemoFile,
              std::uint16_t* pIsNull) {
  if (value.m_nKind != CSQLFieldValue::kKindBuffer && value.m_nKind != CSQLFieldValue::kKindString)
    return;
  WriteMemoField(value.GetText(), pDest, pMemoFile, pIsNull);
}

}  // namespace

namespace {

// The bytes a value of fixed width writes, by type code, and whether that type has a key form;
// 0 for a type written otherwise (10 and up) or not at all.
struct CFixedWidth {
  std::uint8_t m_nBytes;
  bool m_bKeyForm;
};
constexpr CFixedWidth kFixedWidths[] = {
    {1, true},   // 0
    {1, true},   // 1: byte
    {2, true},   // 2
    {2, true},   // 3: 16 bits
    {4, true},   // 4: 32 bits
    {4, true},   // 5: long
    {8, true},   // 6: double
    {8, false},  // 7: currency, whose key form is a long
    {1, false},  // 8: boolean, whose key form is a byte
    {4, true},   // 9: day number
};
static_assert(std::size(kFixedWidths) == zv::kTypeDayNumber + 1, "every type below 10");

}  // namespace

std::size_t FixedValueWidth(std::uint16_t nType) noexcept {
  return nType < std::size(kFixedWidths) ? kFixedWidths[nType].m_nBytes : 0;
}

void CSQLFieldValue::CopyTo(void* pDest, MemoFile* pMemoFile, std::uint16_t* pIsNull) {
  *pIsNull = m_bNull != 0 ? 1 : 0;
  if (m_pField == nullptr) {
    *pIsNull = 1;
    return;
  }
  const std::uint16_t nType = m_pField->m_nType;
  if (nType < std::size(kFixedWidths)) {
    std::memcpy(pDest, m_value.m_abRaw, kFixedWidths[nType].m_nBytes);
    return;
  }
  if (nType == zv::kTypeText) {
    CopyText(*this, pDest, pIsNull);
  } else if (nType == zv::kTypeMemo) {
    CopyMemo(*this, pDest, pMemoFile, pIsNull);
  } else {
    *pIsNull = 1;  // 10, 12 and everything above 13 have no value form
  }
}

void CSQLFieldValue::CopyKeyTo(void* pDest, std::uint16_t* pIsNull) {
  *pIsNull = 0;
  if (m_pField == nullptr) {
    *pIsNull = 1;
    return;
  }
  const std::uint16_t nKeyType = m_pField->m_nKeyType;
  if (nKeyType < std::size(kFixedWidths) && kFixedWidths[nKeyType].m_bKeyForm) {
    std::memcpy(pDest, m_value.m_abRaw, kFixedWidths[nKeyType].m_nBytes);
    return;
  }
  if (nKeyType == zv::kTypeText) {
    CopyText(*this, pDest, pIsNull);
  } else {
    *pIsNull = 1;
  }
}

bool CSQLFieldValue::KeyEquals(const void* pKey) const {
  if (m_pField == nullptr) return false;
  // The key sits in the engine's buffer at any offset: read it bytewise.
  const auto* pbKey = static_cast<const unsigned char*>(pKey);
  switch (m_pField->m_nKeyType) {
    case zv::kTypeByte:
      return m_value.m_nByte == pbKey[0];
    case zv::kTypeWord: {
      std::uint16_t n = 0;
      std::memcpy(&n, pbKey, sizeof n);
      return m_value.m_nWord == n;
    }
    case zv::kTypeInteger:
    case zv::kTypeLong: {
      std::int32_t n = 0;
      std::memcpy(&n, pbKey, sizeof n);
      return m_value.m_nInteger == n;
    }
    case zv::kTypeDouble: {
      double d = 0.0;
      std::memcpy(&d, pbKey, sizeof d);
      return m_value.m_dDouble == d;  // a NaN never matches
    }
    case zv::kTypeText: {
      const char* pszKey = static_cast<const char*>(pKey);
      if (m_nKind != kKindBuffer && m_nKind != kKindString) return m_value.m_abRaw[0] == pbKey[0];
      const char* pszText = GetText();
      if (pszText == nullptr) return false;
      // The engine's key holds the text as the key buffer does: tabs expanded and cut to the
      // field's length, so the text is compared in that form.
      std::string text = ExpandTabs(pszText);
      std::size_t nMax = m_pField->m_nLength > 0 ? m_pField->m_nLength - 1u : 0u;
      if (text.size() > nMax) text.resize(nMax);
      if (m_nKind == kKindBuffer) return CompareTextNoCase(text.c_str(), pszKey) == 0;
      return std::strcmp(text.c_str(), pszKey) == 0;
    }
    default:
      return false;
  }
}

}  // namespace tablemodel
