// tablemodel/field_value.h: CSQLFieldValue, one fetched value and how it reaches the engine.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "abi/records.h"

namespace tablemodel {

class MemoFile;
class CSQLField;

// One value of one field of one record. It writes itself into the engine's flat record in value
// form (CopyTo) and into the key buffer in key form (CopyKeyTo), as the field's type codes say.
class CSQLFieldValue {
 public:
  // How the text of a value is stored, and so who frees it.
  static constexpr std::int32_t kKindNone = 0;    // nothing owned
  static constexpr std::int32_t kKindBuffer = 2;  // m_value.m_pszBuffer: owned char buffer (new[])
  static constexpr std::int32_t kKindString = 3;  // m_value.m_pString: the value's own m_text

  CSQLFieldValue() noexcept;
  // Frees what m_nKind says the value owns.
  virtual ~CSQLFieldValue();
  CSQLFieldValue(const CSQLFieldValue&) = delete;
  CSQLFieldValue& operator=(const CSQLFieldValue&) = delete;

  // Writes the value form at `pDest` and sets the 16-bit null flag at `pIsNull`, first from
  // m_bNull. A value that cannot be delivered (a memo without a memo file, a type code that has
  // no value form, no field) writes nothing and sets the flag: the engine sees a null, and the
  // read goes on. Memo texts are appended to `pMemoFile` and a memo reference is written; throws
  // CException with the memo file's reason when a text cannot be stored there.
  virtual void CopyTo(void* pDest, MemoFile* pMemoFile, std::uint16_t* pIsNull);
  // Writes the key form at `pDest`; the null flag starts at 0 whatever m_bNull says. A key type
  // that has no key form writes nothing and sets the flag.
  virtual void CopyKeyTo(void* pDest, std::uint16_t* pIsNull);
  // Whether the value, read in key form, equals the key at `pKey` (at any alignment) by its
  // field's key type: 1, 3, 4, 5 and 6 by their bytes (a NaN never matches); a text as the key
  // buffer holds it (tabs expanded, cut to the field's length), an owned buffer compared as the
  // system compares ignoring case, an owned string byte for byte; no text never matches, and a
  // value without text storage compares its first byte. False for any other key type.
  bool KeyEquals(const void* pKey) const;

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

  union CStorage {
    std::uint8_t m_nByte;
    std::uint16_t m_nWord;
    std::int32_t m_nInteger;
    double m_dDouble;
    char* m_pszBuffer;
    std::string* m_pString;
    std::uint8_t m_abRaw[8];
  };
  static_assert(sizeof(CStorage) == 8);

  CStorage m_value;      // the value; only the bytes its type uses are meaningful
  std::int32_t m_nKind;  // how a text is stored (above)
  CSQLField* m_pField;   // the field this value belongs to (not owned)
  std::int32_t m_bNull;  // nonzero when the value is null

 private:
  std::string m_text;  // kind 3's text; kept across Clear() so that its buffer is reused
};

// The value form of a text field of `nLength` bytes (terminator included) at `pDest`: the
// `nText` bytes at `pText`, up to a NUL among them, with their tabs as eight spaces, cut to fit;
// no text or no room sets the null flag instead.
void WriteTextField(const char* pText, std::size_t nText, std::uint16_t nLength, void* pDest,
                    std::uint16_t* pIsNull);
// The value form of a memo field at `pDest`: the text (null: empty) appended to `pMemoFile` and
// its reference; without a memo file the null flag is set. Throws CException with the memo file's
// reason when the text cannot be stored there.
void WriteMemoField(const char* pszText, void* pDest, MemoFile* pMemoFile, std::uint16_t* pIsNull);

// The bytes the value form of type code `nType` takes when it is written as stored (types below
// 10); 0 for the types written otherwise or not at all.
std::size_t FixedValueWidth(std::uint16_t nType) noexcept;

// Expands every tab of `text` into eight spaces (the form in which texts reach the engine).
std::string ExpandTabs(const char* pszText);

}  // namespace tablemodel
