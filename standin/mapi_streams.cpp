// standin/mapi_streams.cpp: decoding the property definition and verb streams.
#include "standin/mapi_streams.h"

#include "standin/byte_cursor.h"
#include "standin/mapi_props.h"
#include "standin/mapi_types.h"
#include "standin/text.h"

namespace standin {
namespace {

// Decodes two binary streams, one into a list of field definitions, the other into a
// semicolon-separated list of voting options. Both parsers walk the data once with a CByteCursor,
// and even parts of no interest must be consumed to reach the next entry. They test cursor.Short()
// after a group of reads, before using what was read. Results gather in locals, so the caller's
// output changes only on success.
std::string Utf16Bytes(const std::uint8_t* p, std::size_t nUnits) {
  std::u16string text;
  for (std::size_t i = 0; i < nUnits; ++i)
    text.push_back(static_cast<char16_t>(p[2 * i] | (p[2 * i + 1] << 8)));
  return Utf16ToUtf8(text);
}

// A PackedAnsiString: a length byte (0xFF: a length WORD follows), then the bytes.
void SkipPackedAnsi(CByteCursor& cursor) {
  std::uint32_t nLength = cursor.Byte();
  // The bytes FF 2C 01 announce 300 bytes to skip.
  if (nLength == 0xFF) nLength = cursor.Word();
  (void)cursor.Bytes(nLength);
}

}  // namespace

bool ParsePropertyDefinitionStream(const std::uint8_t* data, std::size_t nSize,
                                   std::vector<CFieldDefinition>& fields) {
  CByteCursor cursor(data, nSize);
  const std::uint16_t nVersion = cursor.Word();
  const std::uint32_t nCount = cursor.Dword();
  if (cursor.Short() || (nVersion != 0x0102 && nVersion != 0x0103)) return false;
  // No room is reserved for nCount, which is an unchecked number from the stream; data that ends
  // early stops the loop at the Short() test.
  std::vector<CFieldDefinition> result;
  for (std::uint32_t i = 0; i < nCount; ++i) {
    const std::uint32_t nFlags = cursor.Dword();
    const std::uint16_t nVarType = cursor.Word();
    (void)cursor.Dword();  // DispID
    const std::uint16_t nNameLength = cursor.Word();
    const std::uint8_t* pName = cursor.Bytes(std::size_t{nNameLength} * 2);
    for (int j = 0; j < 5; ++j) SkipPackedAnsi(cursor);
    if (cursor.Short()) return false;
    std::int32_t nType = TypeOfVarType(nVarType);
    if (nVersion == 0x0103) {
      const std::int32_t nInternalType = TypeOfInternalType(cursor.Dword());
      // The internal type wins over the one from nVarType unless it is unknown.
      if (nInternalType != kUnknownUserType) nType = nInternalType;
      // Skips blocks, up to the empty one that ends them.
      for (std::uint32_t nBlock = cursor.Dword(); nBlock != 0; nBlock = cursor.Dword()) {
        (void)cursor.Bytes(nBlock);
        // Leaves the loop when a block's length runs past the data.
        if (cursor.Short()) return false;
      }
      if (cursor.Short()) return false;
    }
    // Fields without this flag bit are left out, but only after they have been read to their end.
    if ((nFlags & 0x01) != 0) result.push_back({Utf16Bytes(pName, nNameLength), nType});
  }
  fields = std::move(result);
  return true;
}

bool ParseVotingOptions(const std::uint8_t* data, std::size_t nSize, std::string& strOptions) {
  CByteCursor cursor(data, nSize);
  (void)cursor.Word();  // version
  const std::uint32_t nCount = cursor.Dword();
  if (cursor.Short()) return false;
  std::vector<std::string> names;
  std::vector<bool> votes;
  for (std::uint32_t i = 0; i < nCount; ++i) {
    const std::uint32_t nVerbType = cursor.Dword();
    const std::uint8_t nLength = cursor.Byte();
    const std::uint8_t* p = cursor.Bytes(nLength);
    for (int j = 0; j < 3; ++j) (void)cursor.Bytes(cursor.Byte());  // class, internal, name
    (void)cursor.Bytes(29);
    if (cursor.Short()) return false;
    names.push_back(DecodeText(std::vector<std::uint8_t>(p, p + nLength), false, 1252));
    // Verbs of other types are recorded too, so that names and votes keep the same indexes and the
    // Unicode names can be matched by position.
    votes.push_back(nVerbType == 4);
  }
  // The Unicode copies of the names, when the stream has them, are the better text.
  (void)cursor.Word();  // version 2
  if (!cursor.Short()) {
    std::vector<std::string> unicode;
    for (std::uint32_t i = 0; i < nCount; ++i) {
      const std::uint8_t nLength = cursor.Byte();
      const std::uint8_t* p = cursor.Bytes(std::size_t{nLength} * 2);
      (void)cursor.Bytes(std::size_t{cursor.Byte()} * 2);  // the repeated name
      // A truncated Unicode part is no failure; it only leaves the list too short for the test
      // below.
      if (cursor.Short()) break;
      unicode.push_back(Utf16Bytes(p, nLength));
    }
    // All names are replaced or none, so the two encodings never mix.
    if (unicode.size() == names.size()) names = std::move(unicode);
  }
  std::string strJoined;
  for (std::size_t i = 0; i < names.size(); ++i) {
    // Verbs Reply of type 2, Yes of type 4 and No of type 4 give "Yes;No".
    if (!votes[i]) continue;
    if (!strJoined.empty()) strJoined += ";";
    strJoined += names[i];
  }
  strOptions = std::move(strJoined);
  return true;
}

}  // namespace standin
