// automation/variant.cpp: Variant's storage and copies, and DispatchPtr's reference counting.
#include "automation/variant.h"

#include <cassert>
#include <cstring>
#include <utility>

#include "automation/dispatch.h"
#include "platform/platform.h"

namespace automation {

// ---------------------------------------------------------------------------------------------
// DispatchPtr
// ---------------------------------------------------------------------------------------------

DispatchPtr DispatchPtr::Adopt(Dispatch* p) noexcept {
  DispatchPtr result;
  // Takes over the caller's reference without AddRef; the Release in Reset pays for it.
  result.m_p = p;
  return result;
}

DispatchPtr DispatchPtr::Share(Dispatch* p) noexcept {
  // The caller keeps its own reference, so one is added here for the new pointer to release; null
  // gives an empty pointer.
  if (p != nullptr) p->AddRef();
  return Adopt(p);
}

DispatchPtr::DispatchPtr(const DispatchPtr& other) noexcept : m_p(other.m_p) {
  if (m_p != nullptr) m_p->AddRef();
}


// Taking the parameter by value lets one operator serve copies and moves. Assigning a pointer to
// itself is harmless, since the copy holds a reference of its own throughout the swap.
DispatchPtr& DispatchPtr::operator=(DispatchPtr other) noexcept {
  // `other` is already our own copy (or the moved-in reference); swapping hands the old
  // reference to it, which releases it on leaving.
  std::swap(m_p, other.m_p);
  return *this;
}

DispatchPtr::~DispatchPtr() { Reset(); }

void DispatchPtr::Reset() noexcept {
  // Cleared before the Release so that an object whose teardown reaches back here sees us empty.
  Dispatch* p = m_p;
  m_p = nullptr;
  if (p != nullptr) p->Release();
}

// The reference passes to the caller without a Release, so the caller must release it or adopt it
// again.
Dispatch* DispatchPtr::Detach() noexcept {
  Dispatch* p = m_p;
  m_p = nullptr;
  return p;
}

// ---------------------------------------------------------------------------------------------
// Variant
// ---------------------------------------------------------------------------------------------

// The value is held in the object itself; only an array's elements live elsewhere. Integers,
// currency, booleans and error codes share m_nInteger; dates and doubles share m_dDouble.

Variant::Variant() noexcept = default;
Variant::~Variant() = default;

// The object is shared through one more reference, while an array is duplicated, so the two values
// don't share a SafeArray. This can throw when memory runs out.
Variant::Variant(const Variant& other)
    : m_nType(other.m_nType),
      m_number(other.m_number),
      m_strText(other.m_strText),
      m_object(other.m_object),
      m_pArray(other.m_pArray ? std::make_unique<SafeArray>(*other.m_pArray) : nullptr) {}

Variant& Variant::operator=(const Variant& other) {
  if (this != &other) {
    // Copying comes first because it can throw; until it succeeds the old value is untouched.
    Variant copy(other);
    *this = std::move(copy);
  }
  return *this;
}

// Sets the tag alone. Each factory below must then fill the very member that the getter for that
// tag reads, since nothing else ties the two together.
Variant Variant::WithType(std::uint16_t nType) {
  Variant result;
  result.m_nType = nType;
  return result;
}

Variant Variant::Null() {
  Variant result = WithType(VT_NULL);
  return result;
}

Variant Variant::I2(std::int16_t n) {
  Variant result = WithType(VT_I2);
  result.m_number.m_nInteger = n;
  return result;
}

Variant Variant::I4(std::int32_t n) {
  Variant result = WithType(VT_I4);
  result.m_number.m_nInteger = n;
  return result;
}

Variant Variant::R4(float f) {
  Variant result = WithType(VT_R4);
  result.m_number.m_fFloat = f;
  return result;
}

Variant Variant::R8(double d) {
  Variant result = WithType(VT_R8);
  result.m_number.m_dDouble = d;
  return result;
}

// The amount is already scaled: 12.5 is passed and stored as 125000.
Variant Variant::Cy(std::int64_t nTenThousandths) {
  Variant result = WithType(VT_CY);
  result.m_number.m_nInteger = nTenThousandths;
  return result;
}

Variant Variant::Date(double dOleDate) {
  Variant result = WithType(VT_DATE);
  result.m_number.m_dDouble = dOleDate;
  return result;
}

Variant Variant::Bstr(std::u16string text) {
  Variant result = WithType(VT_BSTR);
  result.m_strText = std::move(text);
  return result;
}

// The number is kept as given, without normalising it; OLE's own true is -1, not 1.
Variant Variant::Bool(std::int16_t nVariantBool) {
  Variant result = WithType(VT_BOOL);
  result.m_number.m_nInteger = nVariantBool;
  return result;
}

Variant Variant::Object(DispatchPtr object) {
  Variant result = WithType(VT_DISPATCH);
  result.m_object = std::move(object);
  return result;
}

// Held in the same member as a VT_DISPATCH object, which is why GetObject and TakeObject accept
// both tags.
Variant Variant::Unknown(DispatchPtr object) {
  Variant result = WithType(VT_UNKNOWN);
  result.m_object = std::move(object);
  return result;
}

Variant Variant::Error(std::int32_t nScode) {
  Variant result = WithType(VT_ERROR);
  result.m_number.m_nInteger = nScode;
  return result;
}

Variant Variant::Array(SafeArray array) {
  assert((array.m_nElementType == VT_BSTR || array.m_nElementType == VT_VARIANT) &&
         "arrays hold strings or variants");
  // The tag combines the array flag with the element type, so strings give 0x2000 | 8 = 0x2008. It
  // is read before the array is moved from.
  Variant result = WithType(static_cast<std::uint16_t>(VT_ARRAY | array.m_nElementType));
  result.m_pArray = std::make_unique<SafeArray>(std::move(array));
  return result;
}

// Like the getters after it, this reads without converting. The type check is an assert and
// vanishes under NDEBUG, so callers must know the type beforehand.
std::int16_t Variant::GetI2() const {
  assert(Type() == VT_I2 && "GetI2 on another type");
  return static_cast<std::int16_t>(m_number.m_nInteger);
}

std::int32_t Variant::GetI4() const {
  assert(Type() == VT_I4 && "GetI4 on another type");
  return static_cast<std::int32_t>(m_number.m_nInteger);
}

float Variant::GetR4() const {
  assert(Type() == VT_R4 && "GetR4 on another type");
  return m_number.m_fFloat;
}

double Variant::GetR8() const {
  assert(Type() == VT_R8 && "GetR8 on another type");
  return m_number.m_dDouble;
}

std::int64_t Variant::GetCy() const {
  assert(Type() == VT_CY && "GetCy on another type");
  return m_number.m_nInteger;
}

double Variant::GetDate() const {
  assert(Type() == VT_DATE && "GetDate on another type");
  return m_number.m_dDouble;
}

void Variant::WipeText() noexcept {
  if (m_nType != VT_BSTR || m_strText.empty()) return;
  // The characters must be overwritten before clear(), which only sets the length to zero and
  // would leave nothing for size() to cover. The length is in bytes: 8 characters are 16 bytes.
  // The value stays a VT_BSTR, now empty.
  platform::WipeMemory(&m_strText[0], m_strText.size() * sizeof(char16_t));
  m_strText.clear();
}

// The reference points into this value, so it must not be used after the Variant is changed or
// destroyed.
const std::u16string& Variant::GetBstr() const {
  assert(Type() == VT_BSTR && "GetBstr on another type");
  return m_strText;
}

std::int16_t Variant::GetBool() const {
  assert(Type() == VT_BOOL && "GetBool on another type");
  return static_cast<std::int16_t>(m_number.m_nInteger);
}

const DispatchPtr& Variant::GetObject() const {
  assert((Type() == VT_DISPATCH || Type() == VT_UNKNOWN) && "GetObject on another type");
  return m_object;
}

DispatchPtr Variant::TakeObject() {
  assert((Type() == VT_DISPATCH || Type() == VT_UNKNOWN) && "TakeObject on another type");
  // The tag is reset along with the move, so the value doesn't go on claiming an object it has
  // given away. The reference itself moves to the caller with no AddRef.
  m_nType = VT_EMPTY;
  return std::move(m_object);
}

std::int32_t Variant::GetError() const {
  assert(Type() == VT_ERROR && "GetError on another type");
  return static_cast<std::int32_t>(m_number.m_nInteger);
}

const SafeArray& Variant::GetArray() const {
  assert(IsArray() && "GetArray on a scalar");
  // Only array values own a SafeArray; for a scalar this pointer is null, so check IsArray()
  // first.
  return *m_pArray;
}

std::uint64_t Variant::GetRawBits() const noexcept {
  // A VARIANT's value union starts at byte 8 and is 8 bytes wide; a narrow value occupies its
  // low bytes and the rest reads as zero here (OLE leaves them unspecified).
  std::uint64_t nBits = 0;
  switch (Type()) {
    case VT_I2:
    case VT_BOOL:
      // Going through the unsigned type of the same width stops sign extension: an I2 of -1 gives
      // 0xFFFF, not 64 set bits.
      nBits = static_cast<std::uint16_t>(m_number.m_nInteger);
      break;
    case VT_I4:
    case VT_ERROR:
      nBits = static_cast<std::uint32_t>(m_number.m_nInteger);
      break;
    case VT_CY:
      nBits = static_cast<std::uint64_t>(m_number.m_nInteger);
      break;
    case VT_R4: {
      std::uint32_t nFloat = 0;
      // Copies the bit pattern instead of converting the number: 1.0f gives 0x3F800000, where a
      // cast would give 1.
      std::memcpy(&nFloat, &m_number.m_fFloat, sizeof nFloat);
      nBits = nFloat;
      break;
    }
    case VT_R8:
    case VT_DATE:
      std::memcpy(&nBits, &m_number.m_dDouble, sizeof nBits);
      break;
    case VT_BSTR:
      // Text, object and array values give an address that is only borrowed: no reference is
      // added, and it holds only as long as this value keeps its content.
      nBits = reinterpret_cast<std::uintptr_t>(m_strText.c_str());
      break;
    case VT_DISPATCH:
    case VT_UNKNOWN:
      nBits = reinterpret_cast<std::uintptr_t>(m_object.Get());
      break;
    default:
      // Array tags carry the element type, so they match no case above and are caught here. Types
      // without a payload, such as VT_NULL, stay 0.
      if (IsArray()) nBits = reinterpret_cast<std::uintptr_t>(m_pArray.get());
      break;
  }
  return nBits;
}

}  // namespace automation
