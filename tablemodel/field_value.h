// tablemodel/field_value.h: CSQLFieldValue, one fetched value and how it reaches the engine.
#pragma once

#include <cstdint>
#include <string>

#include "abi/records.h"

namespace zv {
class MemoFile;
}
class CSQLField;

// One value of one field of one record. It writes itself into the engine's flat record in value
// form (CopyTo) and into the key buffer in key form (CopyKeyTo), as the field's type codes say.
class CSQLFieldValue {
 public:
  // How the text of a value is stored, and so who frees it.
  static constexpr std::int32_t kKindNone = 0;    // nothing owned
  static constexpr std::int32_t kKindBuffer = 2;  // m_value.pszBuffer: owned char buffer (new[])
  static constexpr std::int32_t kKindString = 3;  // m_value.pString: the value's own m_text

  CSQLFieldValue() noexcept;
  // Frees what m_nKind says the value owns.
  virtual ~CSQLFieldValue();
  CSQLFieldValue(const CSQLFieldValue&) = delete;
  CSQLFieldValue& operator=(const CSQLFieldValue&) = delete;

  // Writes the value form at `pDest` and sets the 16-bit null flag at `pIsNull`, first from
  // m_bNull. Returns kResultOk; 2 for a memo without a memo file (nothing written, null flag 1);
  // 7 for a type code that has no value form (nothing written, null flag 1). Memo texts are
  // appended to `pMemoFile` and a memo reference is written; throws CException with the memo
  // file's reason when a text cannot be stored there.
  virtual zv::Result CopyTo(void* pDest, zv::MemoFile* pMemoFile, std::uint16_t* pIsNull);
  // Writes the key form at `pDest`; the null flag starts at 0 whatever m_bNull says. Returns 0,
  // or 7 for a key type that has no key form (nothing written, null flag 1).
  virtual zv::Result CopyKeyTo(void* pDest, std::uint16_t* pIsNull);

  // Setters; each first frees what the value owned.
  void SetText(std::string text);            // the value's own string (kind 3)
  void SetTextBuffer(char* pszOwnedBuffer);  // takes a new[] buffer (kind 2); null allowed
  void SetNullText();                        // kind 3 with no string at all
  void SetInteger(std::int32_t n);
  void SetDouble(double d);
  void SetByte(std::uint8_t b);
  void SetWord(std::uint16_t w);
  // Frees what the value owns; m_nKind becomes 0 and the pointer null. The text storage keeps
  // its capacity for the next text.
  void Clear() noexcept;
  // Clear(), and the field and null flag back to a new value's: a value array is used again for
  // the next record rather than made anew.
  void Reset() noexcept;

  // For a text written in place: TextStorage() clears the value and hands out its own string,
  // with the capacity and (until the caller replaces it whole) the contents of earlier texts;
  // UseTextStorage() then makes it the value's text (kind 3). Between the two the value holds
  // no text.
  std::string& TextStorage() noexcept;
  void UseTextStorage() noexcept;

  // The text the value holds (kinds 2 and 3), or null for no text.
  const char* GetText() const noexcept;

  union Storage {
    std::uint8_t nByte;
    std::uint16_t nWord;
    std::int32_t nInteger;
    double dDouble;
    char* pszBuffer;
    std::string* pString;
    std::uint8_t abRaw[8];
  };
  static_assert(sizeof(Storage) == 8);

  Storage m_value;       // the value; only the bytes its type uses are meaningful
  std::int32_t m_nKind;  // how a text is stored (above)
  CSQLField* m_pField;   // the field this value belongs to (not owned)
  std::int32_t m_bNull;  // nonzero when the value is null

 private:
  std::string m_text;  // kind 3's text; kept across Clear() so that its buffer is reused
};

// Expands every tab of `text` into eight spaces (the form in which texts reach the engine).
std::string ExpandTabs(const char* pszText);
