// abi/records.h: the records, type codes and result codes that cross the engine boundary.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// The engine ABI is 32-bit x86: 4-byte pointers inside packed, little-endian records.
static_assert(sizeof(void*) == 4, "the engine boundary is 32-bit");

namespace zv {

// ---------------------------------------------------------------------------------------------
// Result codes: every export returns one of these as a 32-bit value
// ---------------------------------------------------------------------------------------------

using Result = std::int32_t;

constexpr Result kResultOk = 0;             // success, end of data, nothing to do
constexpr Result kResultMessage = 1;        // failure, text in the error buffer
constexpr Result kResultFailed = 2;         // failure without a message (memory, no table class)
constexpr Result kResultSkipped = 5;        // inside the driver only: the record is skipped
constexpr Result kResultLogonFailed = 6;    // Outlook logon failed or the folder dialog cancelled
constexpr Result kResultBadArgument = 7;    // bad argument, or a failure whose message is empty
constexpr Result kResultNotSupported = 8;   // the call is not supported

// ---------------------------------------------------------------------------------------------
// Type codes of the value form (flat record) and the key form (key buffer)
// ---------------------------------------------------------------------------------------------

constexpr std::uint16_t kTypeByte0 = 0;       // 1 byte
constexpr std::uint16_t kTypeByte = 1;        // 1 byte; key form of yes/no fields
constexpr std::uint16_t kTypeWord2 = 2;       // 2 bytes
constexpr std::uint16_t kTypeWord = 3;        // 2 bytes
constexpr std::uint16_t kTypeInteger = 4;     // 4 bytes: 32-bit integers, integer codes as keys
constexpr std::uint16_t kTypeLong = 5;        // 4 bytes: whole numbers, packed dates and times
constexpr std::uint16_t kTypeDouble = 6;      // 8 bytes: 64-bit floating point
constexpr std::uint16_t kTypeCurrency = 7;    // 8 bytes in value form; no key form
constexpr std::uint16_t kTypeBoolean = 8;     // 1 byte (declared length 2); no key form
constexpr std::uint16_t kTypeDayNumber = 9;   // 4 bytes: a date as a day number
constexpr std::uint16_t kTypeText = 11;       // NUL-terminated text of at most length - 1 bytes
constexpr std::uint16_t kTypeMemo = 13;       // 10-byte memo reference; no key form
constexpr std::uint16_t kTypeUnknown = 255;   // a user-defined property the driver cannot convert

// The first word of every memo reference.
constexpr std::uint16_t kMemoReferenceMagic = 11;

// Size of the engine's error buffer: at most 254 characters and a NUL are written into it.
constexpr std::size_t kErrorBufferSize = 255;

#pragma pack(push, 1)

// ---------------------------------------------------------------------------------------------
// Logon record (1030 bytes, owned by the engine)
// ---------------------------------------------------------------------------------------------

struct LogonRecord {
  char szReserved[255];      // +0    not read by the driver
  char szItemType[255];      // +255  item-type (table class) name, written after a folder dialog
  char szLocation[255];      // +510  data-source location: folder names joined by '@'
  char szProfile[255];       // +765  profile name; first byte cleared after a folder dialog
  std::uint16_t nUnused;     // +1020 not used
  std::uint32_t nCleared;    // +1022 set to 0 after a folder dialog; not read
  std::uint32_t nEngineUse;  // +1026 not used by the driver
};
static_assert(sizeof(LogonRecord) == 1030);
static_assert(offsetof(LogonRecord, szReserved) == 0);
static_assert(offsetof(LogonRecord, szItemType) == 255);
static_assert(offsetof(LogonRecord, szLocation) == 510);
static_assert(offsetof(LogonRecord, szProfile) == 765);
static_assert(offsetof(LogonRecord, nUnused) == 1020);
static_assert(offsetof(LogonRecord, nCleared) == 1022);
static_assert(offsetof(LogonRecord, nEngineUse) == 1026);

// ---------------------------------------------------------------------------------------------
// Extendable options record (owned by the engine)
// ---------------------------------------------------------------------------------------------

struct ExtendableOptions {
  std::uint16_t nSize;       // +0 size in bytes; below 8 the record carries no logon mode
  std::uint32_t nReserved;   // +2 not read
  std::uint16_t nLogonMode;  // +6 logon mode 0, 1 or 2; 3 or more is rejected
};
static_assert(sizeof(ExtendableOptions) == 8);
static_assert(offsetof(ExtendableOptions, nSize) == 0);
static_assert(offsetof(ExtendableOptions, nReserved) == 2);
static_assert(offsetof(ExtendableOptions, nLogonMode) == 6);

// ---------------------------------------------------------------------------------------------
// Field description (32 bytes, one per field, in field order)
// ---------------------------------------------------------------------------------------------

struct FieldDescription {
  char* pszName;               // +0  field name, a separate allocation
  std::uint16_t nType;         // +4  value-form type code
  std::uint16_t nLength;       // +6  value-form length in bytes (text: buffer size with the NUL)
  std::uint32_t nZero8;        // +8  0
  std::uint16_t nZero12;       // +12 0
  std::uint16_t nOne14;        // +14 1
  std::uint16_t nKeyType;      // +16 key-form type code
  std::uint16_t nKeyOffset;    // +18 running offset: sum of the key sizes of the fields before
  std::uint16_t nKeySize;      // +20 key-form size in bytes
  std::uint16_t nStringId;     // +22 string id of the name; 0 for a user-defined field
  std::uint16_t bInFlat;       // +24 set by the engine: deliver the field in the flat record
  std::uint16_t nFlatOffset;   // +26 set by the engine: byte offset in the flat record
  std::uint16_t bInKey;        // +28 set by the engine: deliver the field in the key buffer
  std::uint16_t nKeyBufOffset; // +30 set by the engine: byte offset in the key buffer
};
static_assert(sizeof(FieldDescription) == 32);
static_assert(offsetof(FieldDescription, pszName) == 0);
static_assert(offsetof(FieldDescription, nType) == 4);
static_assert(offsetof(FieldDescription, nLength) == 6);
static_assert(offsetof(FieldDescription, nZero8) == 8);
static_assert(offsetof(FieldDescription, nZero12) == 12);
static_assert(offsetof(FieldDescription, nOne14) == 14);
static_assert(offsetof(FieldDescription, nKeyType) == 16);
static_assert(offsetof(FieldDescription, nKeyOffset) == 18);
static_assert(offsetof(FieldDescription, nKeySize) == 20);
static_assert(offsetof(FieldDescription, nStringId) == 22);
static_assert(offsetof(FieldDescription, bInFlat) == 24);
static_assert(offsetof(FieldDescription, nFlatOffset) == 26);
static_assert(offsetof(FieldDescription, bInKey) == 28);
static_assert(offsetof(FieldDescription, nKeyBufOffset) == 30);

// ---------------------------------------------------------------------------------------------
// Data-file info record (22 bytes, allocated by the driver)
// ---------------------------------------------------------------------------------------------

struct DataFileInfo {
  std::uint16_t nOne;            // +0  1
  char* pszTableName;            // +2  the table name given to the open, a separate allocation
  std::uint16_t nZero6;          // +6  0
  std::uint16_t nFields;         // +8  number of field descriptions
  FieldDescription* pFields;     // +10 array of nFields descriptions, a separate allocation
  std::uint8_t abZero14[8];      // +14 0
};
static_assert(sizeof(DataFileInfo) == 22);
static_assert(offsetof(DataFileInfo, nOne) == 0);
static_assert(offsetof(DataFileInfo, pszTableName) == 2);
static_assert(offsetof(DataFileInfo, nZero6) == 6);
static_assert(offsetof(DataFileInfo, nFields) == 8);
static_assert(offsetof(DataFileInfo, pFields) == 10);
static_assert(offsetof(DataFileInfo, abZero14) == 14);

// ---------------------------------------------------------------------------------------------
// Index description (32 bytes; every non-memo field is a one-field index)
// ---------------------------------------------------------------------------------------------

struct IndexDescription {
  std::uint16_t nZero0;          // +0  0
  std::uint16_t nOne2;           // +2  1
  std::uint16_t* pnFieldNumber;  // +4  separately allocated 16-bit field position
  std::uint32_t nZero8;          // +8  0
  std::uint32_t nZero12;         // +12 0
  std::uint16_t nOne16;          // +16 1
  std::uint16_t nOne18;          // +18 1
  std::uint32_t nZero20;         // +20 0
  std::uint32_t nZero24;         // +24 0
  std::uint16_t nOne28;          // +28 1
  std::uint16_t nOne30;          // +30 1
};
static_assert(sizeof(IndexDescription) == 32);
static_assert(offsetof(IndexDescription, nZero0) == 0);
static_assert(offsetof(IndexDescription, nOne2) == 2);
static_assert(offsetof(IndexDescription, pnFieldNumber) == 4);
static_assert(offsetof(IndexDescription, nZero8) == 8);
static_assert(offsetof(IndexDescription, nZero12) == 12);
static_assert(offsetof(IndexDescription, nOne16) == 16);
static_assert(offsetof(IndexDescription, nOne18) == 18);
static_assert(offsetof(IndexDescription, nZero20) == 20);
static_assert(offsetof(IndexDescription, nZero24) == 24);
static_assert(offsetof(IndexDescription, nOne28) == 28);
static_assert(offsetof(IndexDescription, nOne30) == 30);

// ---------------------------------------------------------------------------------------------
// Index info record (520 bytes, allocated by the driver)
// ---------------------------------------------------------------------------------------------

struct IndexInfo {
  std::uint16_t nIndexes;          // +0  number of index descriptions
  IndexDescription* pIndexes;      // +2  array of nIndexes descriptions, a separate allocation
  std::uint16_t nIndex;            // +6  set by the engine: index used when bUseAlternate is 0
  std::uint16_t bUseAlternate;     // +8  set by the engine: selects nAlternateIndex when nonzero
  std::uint16_t nAlternateIndex;   // +10 set by the engine: index used when bUseAlternate is set
  std::uint8_t abReserved[508];    // +12 not written or read by the driver
};
static_assert(sizeof(IndexInfo) == 520);
static_assert(offsetof(IndexInfo, nIndexes) == 0);
static_assert(offsetof(IndexInfo, pIndexes) == 2);
static_assert(offsetof(IndexInfo, nIndex) == 6);
static_assert(offsetof(IndexInfo, bUseAlternate) == 8);
static_assert(offsetof(IndexInfo, nAlternateIndex) == 10);
static_assert(offsetof(IndexInfo, abReserved) == 12);

// ---------------------------------------------------------------------------------------------
// Table-name request (owned by the engine)
// ---------------------------------------------------------------------------------------------

// The engine's pattern field: 256 bytes, which need not hold a NUL.
constexpr std::size_t kTableNamePatternSize = 256;

struct TableNameRequest {
  std::uint16_t bWanted;                  // +0  nonzero if table names are wanted
  std::uint8_t abReserved[10];            // +2  not read
  char szPattern[kTableNamePatternSize];  // +12 name pattern up to its NUL or the field's end;
                                          //     empty matches every name
};
static_assert(sizeof(TableNameRequest) == 268);
static_assert(offsetof(TableNameRequest, bWanted) == 0);
static_assert(offsetof(TableNameRequest, abReserved) == 2);
static_assert(offsetof(TableNameRequest, szPattern) == 12);

// ---------------------------------------------------------------------------------------------
// Memo reference (10 bytes, written into the flat record for a memo field)
// ---------------------------------------------------------------------------------------------

struct MemoReference {
  std::uint16_t nMagic;      // +0 always kMemoReferenceMagic (11)
  std::uint32_t nLength;     // +2 length of the text in bytes, without NUL
  std::uint32_t nPosition;   // +6 byte position of the text in the data file's memo file
};
static_assert(sizeof(MemoReference) == 10);
static_assert(offsetof(MemoReference, nMagic) == 0);
static_assert(offsetof(MemoReference, nLength) == 2);
static_assert(offsetof(MemoReference, nPosition) == 6);

// The bytes a value of type `nType` and declared length `nLength` takes in the flat record, as
// the engine lays the record out.
constexpr std::size_t FlatWidthOfType(std::uint16_t nType, std::uint16_t nLength) noexcept {
  switch (nType) {
    case kTypeByte0:
    case kTypeByte:
    case kTypeBoolean:
      return nLength > 1 ? nLength : 1;
    case kTypeWord2:
    case kTypeWord:
      return 2;
    case kTypeInteger:
    case kTypeLong:
    case kTypeDayNumber:
      return 4;
    case kTypeDouble:
    case kTypeCurrency:
      return 8;
    case kTypeMemo:
      return sizeof(MemoReference);
    default:
      return nLength;
  }
}

// The two blocks that the query set-up clears for the engine.
constexpr std::size_t kQueryBlock36Size = 36;
constexpr std::size_t kQueryBlock34Size = 34;

#pragma pack(pop)

// The text in a fixed-size field of an engine record: up to its NUL, and never past the field
// when the engine left the NUL out.
inline std::string FieldText(const char* pField, std::size_t nSize) {
  std::size_t n = 0;
  while (n < nSize && pField[n] != '\0') ++n;
  return std::string(pField, n);
}

}  // namespace zv
