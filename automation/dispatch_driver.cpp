// automation/dispatch_driver.cpp: DispatchDriver, the call convention for every Outlook read.
#include "automation/dispatch_driver.h"

#include <cstdint>

#include <emmintrin.h>

#include "automation/dispids.h"
#include "platform/platform.h"

namespace automation {

namespace {

constexpr unsigned kCodePageUtf8 = 65001;

// Writes the sixteen units at `p` as bytes at `pOut` (room for sixteen) and answers how many of
// them lead as ASCII (16 when all are): bytes after the first unit that is not ASCII are written
// too, for whoever writes on to overwrite.
inline std::size_t CopyAsciiBlock(const char16_t* p, char* pOut) noexcept {
  const __m128i nNotAscii = _mm_set1_epi16(static_cast<short>(0xFF80));
  const __m128i nZero = _mm_setzero_si128();
  const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 8));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(pOut), _mm_packus_epi16(a, b));
  const unsigned nAscii =
      static_cast<unsigned>(
          _mm_movemask_epi8(_mm_cmpeq_epi16(_mm_and_si128(a, nNotAscii), nZero))) |
      static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi16(_mm_and_si128(b, nNotAscii), nZero)))
          << 16;
  return nAscii == 0xFFFFFFFFu ? 16 : static_cast<std::size_t>(__builtin_ctz(~nAscii)) / 2;
}

// Copies the leading ASCII units of `p` to `pOut` as bytes, sixteen at a time where it can, and
// answers how many were copied (the index of the first unit that is not ASCII, or `n`).
std::size_t CopyAscii(const char16_t* p, std::size_t n, char* pOut) noexcept {
  std::size_t i = 0;
  for (; i + 16 <= n; i += 16) {
    const std::size_t nRun = CopyAsciiBlock(p + i, pOut + i);
    if (nRun < 16) return i + nRun;
  }
  for (; i < n && p[i] < 0x80; ++i) pOut[i] = static_cast<char>(p[i]);
  return i;
}

// Writes the character that is not ASCII at p[i] as UTF-8 at `q` and moves `q` on; answers the
// number of units it took (two for a surrogate pair). A surrogate without its partner is no
// character and becomes U+FFFD, as the system's own conversion writes it.
inline std::size_t EncodeNonAscii(const char16_t* p, std::size_t i, std::size_t n,
                                  char*& q) noexcept {
  std::uint32_t c = p[i];
  std::size_t nUnits = 1;
  if (c >= 0xD800 && c <= 0xDFFF) {
    const bool bPair = c <= 0xDBFF && i + 1 < n && p[i + 1] >= 0xDC00 && p[i + 1] <= 0xDFFF;
    if (bPair) {
      c = 0x10000 + ((c - 0xD800) << 10) + (p[i + 1] - 0xDC00u);
      nUnits = 2;
    } else {
      c = 0xFFFD;
    }
  }
  if (c < 0x800) {
    *q++ = static_cast<char>(0xC0 | (c >> 6));
    *q++ = static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    *q++ = static_cast<char>(0xE0 | (c >> 12));
    *q++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    *q++ = static_cast<char>(0x80 | (c & 0x3F));
  } else {
    // Two units make these four bytes, within the room of three a unit.
    *q++ = static_cast<char>(0xF0 | (c >> 18));
    *q++ = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    *q++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    *q++ = static_cast<char>(0x80 | (c & 0x3F));
  }
  return nUnits;
}

// Writes the `n` units at `p` as UTF-8 at `pOut` (room for three bytes a unit) and answers the
// number of bytes. Runs of ASCII, the most of any text, are copied as they are, with the block
// copy in the loop itself: a text with a letter that is not ASCII every few words would otherwise
// pay a call for every run.
std::size_t EncodeUtf8(const char16_t* p, std::size_t n, char* pOut) noexcept {
  char* q = pOut;
  std::size_t i = 0;
  while (i < n) {
    if (i + 16 <= n) {
      // Sixteen bytes at q stay inside the room of three bytes for each of the sixteen units.
      const std::size_t nRun = CopyAsciiBlock(p + i, q);
      i += nRun;
      q += nRun;
      if (nRun == 16) continue;
    } else {
      while (i < n && p[i] < 0x80) *q++ = static_cast<char>(p[i++]);
      if (i == n) break;
    }
    i += EncodeNonAscii(p, i, n, q);
  }
  return static_cast<std::size_t>(q - pOut);
}

// The conversion of a result that did not come as InvokeHelper's caller asked (VT_VARIANT
// asks for none): VT_EMPTY drops it; VT_DISPATCH keeps an object (a VT_UNKNOWN one as
// VT_DISPATCH) and makes VT_EMPTY of none; any other type is coerced as OLE does.
__attribute__((noinline)) void ConvertResult(Variant& result, VarType nResultType) {
  switch (nResultType) {
    case VT_EMPTY:
      result = Variant();
      return;
    case VT_DISPATCH:
      if (result.Type() == VT_DISPATCH || result.Type() == VT_UNKNOWN) {
        if (!result.GetObject()) {
          result = Variant();
        } else if (result.Type() == VT_UNKNOWN) {
          result = Variant::Object(result.GetObject());
        }
        return;
      }
      if (result.Type() == VT_EMPTY || result.Type() == VT_NULL) {
        result = Variant();
        return;
      }
      throw AutomationError(kDispE_TypeMismatch, "Type mismatch.");
    default:
      // Only a result of another type comes here: one of the type asked for is handed on as it
      // is (ChangeType would copy it, a whole body text for a string).
      result = ChangeType(result, nResultType);
      return;
  }
}

// The argument list of an Item call made anew: the first call of a driver, or one from inside
// another (kept apart from the calls that only change the index).
__attribute__((noinline)) void MakeIndexList(std::vector<Variant>& args, std::int32_t nIndex) {
  args.clear();
  args.push_back(Variant::I4(nIndex));
}

}  // namespace

Variant DispatchDriver::InvokeHelper(DispId nDispId, InvokeKind nKind, VarType nResultType,
                                     const std::vector<Variant>& args) {
  // One result object on every path, so that the callee's value is built where our caller
  // receives it instead of being moved there. A driver without an object stands for "no
  // object": it makes no call at all. The driver's own reference keeps the object through the
  // call, as a caller's reference does for any COM call: nothing the object does can reset
  // this driver (a result for this driver replaces its object only after the call), so a
  // reference of the call's own, a locked count up and down on every call, buys nothing.
  const bool bObject = static_cast<bool>(m_object);
  Variant result = bObject ? m_object->Invoke(nDispId, nKind, args) : Variant();
  // Most results come as asked for (a text as VT_BSTR, an object as a VT_DISPATCH that holds
  // one): they are handed on as they are, and the rest is converted out of this path.
  const bool bAsAsked =
      nResultType == VT_VARIANT || (result.Type() == nResultType && nResultType != VT_EMPTY &&
                                    (nResultType != VT_DISPATCH || result.GetObject()));
  if (bObject && !bAsAsked) ConvertResult(result, nResultType);
  return result;
}

std::string DispatchDriver::GetString(DispId nDispId) {
  std::string text;
  GetString(nDispId, text);
  return text;
}

void DispatchDriver::GetString(DispId nDispId, std::string& text) {
  Variant value = InvokeHelper(nDispId, InvokeKind::PropertyGet, VT_BSTR);
  if (value.Type() != VT_BSTR) {
    text.clear();
    return;
  }
  if (!ConvertToAnsi(value.GetBstr(), text)) {
    // An empty text here would pass for a property that is really empty.
    throw AutomationError(kE_OutOfMemory,
                          "The text could not be converted to the system code page.");
  }
}

// Never cloned for one type: the one body is the point (GCC makes such clones; clang, which
// builds the fuzz targets, does not, and has no such attribute).
#if defined(__clang__)
#define ZV_NO_CLONE
#else
#define ZV_NO_CLONE __attribute__((noclone))
#endif
ZV_NO_CLONE double DispatchDriver::GetNumber(DispId nDispId, VarType nType) {
  Variant value = InvokeHelper(nDispId, InvokeKind::PropertyGet, nType);
  if (value.Type() != nType) return 0.0;
  switch (nType) {
    case VT_I4:
      return value.GetI4();
    case VT_BOOL:
      // Any non-zero word counts as true, not just VARIANT_TRUE.
      return value.GetBool() != 0 ? 1.0 : 0.0;
    case VT_DATE:
      return value.GetDate();
    default:
      return 0.0;
  }
}

Variant DispatchDriver::GetVariant(DispId nDispId) {
  return InvokeHelper(nDispId, InvokeKind::PropertyGet, VT_VARIANT);
}

namespace {

// Hands the object of an InvokeHelper result for VT_DISPATCH to `driver`, which is left empty
// when the result holds none.
bool AttachResult(Variant&& value, DispatchDriver& driver) {
  if (value.Type() != VT_DISPATCH || !value.GetObject()) {
    driver.ReleaseDispatch();
    return false;
  }
  driver.AttachDispatch(value.TakeObject());
  return true;
}

}  // namespace

DispatchDriver DispatchDriver::GetObject(DispId nDispId) {
  DispatchDriver object;
  AttachResult(InvokeHelper(nDispId, InvokeKind::PropertyGet, VT_DISPATCH), object);
  return object;
}

void DispatchDriver::CallMethod(DispId nDispId, const std::vector<Variant>& args) {
  (void)InvokeHelper(nDispId, InvokeKind::Method, VT_EMPTY, args);
}

DispatchDriver DispatchDriver::CallObjectMethod(DispId nDispId, const std::vector<Variant>& args) {
  DispatchDriver object;
  AttachResult(InvokeHelper(nDispId, InvokeKind::Method, VT_DISPATCH, args), object);
  return object;
}

std::int32_t DispatchDriver::GetCount() { return GetLong(dispid::kCount); }

DispatchDriver DispatchDriver::GetItem(std::int32_t nIndex) {
  DispatchDriver item;
  GetItem(nIndex, item);
  return item;
}

// Both release what the target held before the call, unless the target is this driver, whose
// object is the one called: it is replaced only after the call.
bool DispatchDriver::GetObject(DispId nDispId, DispatchDriver& object) {
  if (&object != this) object.ReleaseDispatch();
  return AttachResult(InvokeHelper(nDispId, InvokeKind::PropertyGet, VT_DISPATCH), object);
}

bool DispatchDriver::GetItem(std::int32_t nIndex, DispatchDriver& item) {
  if (&item != this) item.ReleaseDispatch();
  // The list is taken out for the call (a moved-from vector is empty): a call from inside it
  // finds none here and makes its own. The one index stays in it from call to call.
  std::vector<Variant> args = std::move(m_indexArgs);
  if (args.size() == 1 && args[0].Type() == VT_I4) {
    args[0].SetI4(nIndex);
  } else {
    MakeIndexList(args, nIndex);
  }
  Variant result = InvokeHelper(dispid::kItem, InvokeKind::Method, VT_DISPATCH, args);
  m_indexArgs = std::move(args);
  return AttachResult(std::move(result), item);
}

bool ConvertToAnsi(const std::u16string& wide, std::string& text) {
  // Every ANSI code page holds ASCII as it is, so a text of ASCII alone needs no converter: most
  // property values are, and opening a converter costs more than reading the value. UTF-8 is
  // one fixed encoding: the rest is written here, bodies of mail included, at a fraction of a
  // general converter's cost per character.
  const std::size_t n = wide.size();
  const char16_t* p = wide.data();
  text.resize(n);
  if (n == 0) return true;
  const std::size_t nAscii = CopyAscii(p, n, &text[0]);
  if (nAscii == n) return true;
  if (platform::GetAnsiCodePage() != kCodePageUtf8)
    return platform::ConvertFromUtf16(0, wide, text);
  text.resize(nAscii + (n - nAscii) * 3);
  text.resize(nAscii + EncodeUtf8(p + nAscii, n - nAscii, &text[nAscii]));
  return true;
}

Variant SecretStringArg(const std::string& text) {
  std::u16string wide;
  // Room on the heap from the start: a short text kept inside the string object would be copied
  // wherever the value is moved.
  constexpr std::size_t kBeyondInline = 16;
  wide.reserve(text.size() > kBeyondInline ? text.size() : kBeyondInline);
  if (!platform::ConvertToUtf16(0, text, wide)) {
    throw AutomationError(kE_OutOfMemory,
                          "The text could not be converted from the system code page.");
  }
  return Variant::Bstr(std::move(wide));
}

Variant StringArg(const std::string& text) {
  std::u16string wide;
  if (!platform::ConvertToUtf16(0, text, wide)) {
    throw AutomationError(kE_OutOfMemory,
                          "The text could not be converted from the system code page.");
  }
  return Variant::Bstr(std::move(wide));
}

}  // namespace automation
