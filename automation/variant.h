// automation/variant.h: Variant, the automation value the driver and Outlook exchange.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/exception.h"

namespace automation {

// VARIANT type codes, as OLE numbers them.
enum VarType : std::uint16_t {
  VT_EMPTY = 0,
  VT_NULL = 1,
  VT_I2 = 2,
  VT_I4 = 3,
  VT_R4 = 4,
  VT_R8 = 5,
  VT_CY = 6,
  VT_DATE = 7,
  VT_BSTR = 8,
  VT_DISPATCH = 9,
  VT_ERROR = 10,
  VT_BOOL = 11,
  VT_VARIANT = 12,
  VT_UNKNOWN = 13,
  VT_ARRAY = 0x2000,
};

// VARIANT_BOOL: true is -1, false 0.
constexpr std::int16_t kVariantTrue = -1;
constexpr std::int16_t kVariantFalse = 0;

class Dispatch;

// A counted reference to a Dispatch object (AddRef on copy, Release on destruction), the way COM
// interface pointers are held.
class DispatchPtr {
 public:
  DispatchPtr() noexcept = default;
  // Takes over one reference that the caller already holds (no AddRef).
  static DispatchPtr Adopt(Dispatch* p) noexcept;
  // Adds a reference of its own.
  static DispatchPtr Share(Dispatch* p) noexcept;
  DispatchPtr(const DispatchPtr& other) noexcept;
  DispatchPtr(DispatchPtr&& other) noexcept : m_p(other.m_p) { other.m_p = nullptr; }
  DispatchPtr& operator=(DispatchPtr other) noexcept;
  ~DispatchPtr();

  Dispatch* Get() const noexcept { return m_p; }
  Dispatch* operator->() const noexcept { return m_p; }
  explicit operator bool() const noexcept { return m_p != nullptr; }
  // Gives up the reference.
  void Reset() noexcept;
  // Hands the reference to the caller (no Release).
  Dispatch* Detach() noexcept;

 private:
  Dispatch* m_p = nullptr;
};

class Variant;

// A one-dimensional SAFEARRAY of strings or of variants. Reading an element as a string
// (SafeArrayGetElement into a BSTR) succeeds only for an element of type VT_BSTR; any other
// element is one that "cannot be read" as text.
struct SafeArray {
  VarType m_nElementType = VT_VARIANT;  // VT_BSTR or VT_VARIANT
  std::int32_t m_nLowerBound = 0;
  std::vector<Variant> m_elements;
};

// An automation value: one of the VARIANT types the driver meets. Copies are deep, except that
// an object is shared by reference.
class ZV_SHARED_TYPE Variant {
 public:
  Variant() noexcept;  // VT_EMPTY
  ~Variant();
  Variant(const Variant& other);
  // Moves are inline: every automation call hands its result on by moving it.
  Variant(Variant&& other) noexcept
      : m_nType(other.m_nType),
        m_number(other.m_number),
        m_strText(std::move(other.m_strText)),
        m_object(std::move(other.m_object)),
        m_pArray(std::move(other.m_pArray)) {
    // A value moved from is empty.
    other.m_nType = VT_EMPTY;
    other.m_strText.clear();
  }
  Variant& operator=(const Variant& other);
  Variant& operator=(Variant&& other) noexcept {
    if (this != &other) {
      m_nType = other.m_nType;
      m_number = other.m_number;
      m_strText = std::move(other.m_strText);
      m_object = std::move(other.m_object);
      m_pArray = std::move(other.m_pArray);
      other.m_nType = VT_EMPTY;
      other.m_strText.clear();
    }
    return *this;
  }

  static Variant Null();
  static Variant I2(std::int16_t n);
  static Variant I4(std::int32_t n);
  static Variant R4(float f);
  static Variant R8(double d);
  // Currency: the 64-bit integer of 1/10000 units, as OLE stores it.
  static Variant Cy(std::int64_t nTenThousandths);
  static Variant Date(double dOleDate);
  static Variant Bstr(std::u16string text);
  // A VT_BOOL holding the given VARIANT_BOOL word (kVariantTrue, kVariantFalse or any other).
  static Variant Bool(std::int16_t nVariantBool);
  static Variant Object(DispatchPtr object);   // VT_DISPATCH; a null object is allowed
  static Variant Unknown(DispatchPtr object);  // VT_UNKNOWN
  static Variant Error(std::int32_t nScode);   // VT_ERROR
  // VT_ARRAY | element type.
  static Variant Array(SafeArray array);

  // The type code (VT_ARRAY | VT_BSTR and VT_ARRAY | VT_VARIANT for arrays).
  std::uint16_t Type() const noexcept { return m_nType; }
  bool IsArray() const noexcept { return (Type() & VT_ARRAY) != 0; }

  // Accessors; each is valid only for its own type (asserted).
  std::int16_t GetI2() const;
  std::int32_t GetI4() const;
  float GetR4() const;
  double GetR8() const;
  std::int64_t GetCy() const;
  double GetDate() const;
  const std::u16string& GetBstr() const;
  std::int16_t GetBool() const;
  const DispatchPtr& GetObject() const;  // VT_DISPATCH and VT_UNKNOWN
  // Hands the object's reference to the caller (VT_DISPATCH and VT_UNKNOWN); the value is left
  // empty (VT_EMPTY). Costs no AddRef and no Release, where a copy of GetObject() costs both.
  DispatchPtr TakeObject();
  std::int32_t GetError() const;
  const SafeArray& GetArray() const;
  // Gives a VT_I4 another number in place (an argument list kept from call to call); valid only
  // for VT_I4.
  void SetI4(std::int32_t n) noexcept { m_number.m_nInteger = n; }
  // The 8 bytes of the value as a VARIANT stores them (for readers that look at raw bits).
  std::uint64_t GetRawBits() const noexcept;
  // Overwrites a VT_BSTR's characters with zeros and empties it, for a value that carried a
  // secret; other values are left as they are.
  void WipeText() noexcept;

 private:
  // A new value of type `nType` holding zeroes, for the factories above.
  static Variant WithType(std::uint16_t nType);

  // Held in the object, so that making, passing and dropping a value costs no allocation; only
  // an array's elements live on the heap.
  std::uint16_t m_nType = VT_EMPTY;
  union Number {
    std::int64_t m_nInteger;  // VT_I2, VT_I4, VT_CY, VT_BOOL, VT_ERROR
    double m_dDouble;         // VT_R8, VT_DATE
    float m_fFloat;           // VT_R4
  } m_number{0};
  std::u16string m_strText;             // VT_BSTR
  DispatchPtr m_object;                 // VT_DISPATCH, VT_UNKNOWN
  std::unique_ptr<SafeArray> m_pArray;  // VT_ARRAY | ...
};

// ---------------------------------------------------------------------------------------------
// OLE coercion and dates
// ---------------------------------------------------------------------------------------------

// VariantChangeType for the conversions the driver relies on: numbers among themselves (to an
// integer type a double rounds half to even: 2.5 gives 2, 2.6 gives 3; out of range fails),
// numbers and dates to text and back, VT_BOOL (true is -1) to and from numbers and text. Throws
// AutomationError (DISP_E_TYPEMISMATCH or DISP_E_OVERFLOW) when the value cannot be converted.
Variant ChangeType(const Variant& value, VarType nTargetType);

// An OLE date split into calendar parts, as VariantTimeToSystemTime does; every part is -1 when
// the date is out of range (before year 100 or after 9999, or not a number).
struct CDateParts {
  std::int16_t m_nYear, m_nMonth, m_nDay, m_nHour, m_nMinute, m_nSecond;
};
CDateParts SplitDate(double dOleDate);
// The calendar day SplitDate finds for the date, counted from 30 December 1899 as day 0 (the
// time rounded to the second first, so 23:59:59.6 is the next day); false where SplitDate
// gives -1 parts for the date's range alone (a date that rounds up past the last day is
// still counted: its parts say whether it has a year).
bool CalendarDayOfOleDate(double dOleDate, std::int32_t& nDay) noexcept;
// The same with the second of that day (0 to 86399), whose hour, minute and second are the
// parts SplitDate gives wherever the day has a year.
bool CalendarDayAndSecondOfOleDate(double dOleDate, std::int32_t& nDay,
                                   std::int32_t& nSecond) noexcept;

}  // namespace automation
