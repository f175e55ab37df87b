// resources/win32/module_resources.cpp: Win32 only. Strings and images from a module's resource
// section (STRINGTABLE, BITMAP, ICON), as the driver and its language modules carry them.
#include <cstdlib>
#include <cstring>

#include "abi/language_module.h"
#include "platform/win32/win32.h"
#include "resources/resources.h"

namespace resources {
namespace {

HMODULE AsModule(platform::ModuleHandle module) { return reinterpret_cast<HMODULE>(module); }

// A numbered resource ("#137") is looked up by its number, a named one by its name.
LPCSTR ResourceName(const std::string& name, std::string& storage) {
  if (name.size() > 1 && name[0] == '#') {
    unsigned long nId = std::strtoul(name.c_str() + 1, nullptr, 10);
    return MAKEINTRESOURCEA(static_cast<WORD>(nId));
  }
  storage = name;
  return storage.c_str();
}

bool ResourceBytes(HMODULE module, LPCSTR name, LPCSTR type, const std::uint8_t*& pData,
                   DWORD& nBytes) {
  HRSRC info = ::FindResourceA(module, name, type);
  if (info == nullptr) return false;
  HGLOBAL loaded = ::LoadResource(module, info);
  if (loaded == nullptr) return false;
  pData = static_cast<const std::uint8_t*>(::LockResource(loaded));
  nBytes = ::SizeofResource(module, info);
  return pData != nullptr && nBytes != 0;
}

void Append(std::vector<std::uint8_t>& bytes, std::uint32_t nValue, int nSize) {
  for (int i = 0; i < nSize; ++i) bytes.push_back(static_cast<std::uint8_t>(nValue >> (8 * i)));
}

// A bitmap resource is a DIB without its file header: put one in front.
bool LoadBitmapFile(HMODULE module, LPCSTR name, std::vector<std::uint8_t>& bytes) {
  const std::uint8_t* pData = nullptr;
  DWORD nBytes = 0;
  if (!ResourceBytes(module, name, MAKEINTRESOURCEA(2) /* RT_BITMAP */, pData, nBytes))
    return false;
  if (nBytes < sizeof(BITMAPINFOHEADER)) return false;
  BITMAPINFOHEADER header;
  std::memcpy(&header, pData, sizeof header);
  DWORD nColours = header.biClrUsed;
  if (nColours == 0 && header.biBitCount <= 8) nColours = 1u << header.biBitCount;
  DWORD nBitsOffset = 14 + header.biSize + nColours * 4;
  Append(bytes, 0x4D42, 2);  // "BM"
  Append(bytes, 14 + nBytes, 4);
  Append(bytes, 0, 4);
  Append(bytes, nBitsOffset, 4);
  bytes.insert(bytes.end(), pData, pData + nBytes);
  return true;
}

#pragma pack(push, 2)
struct GroupIconEntry {  // one entry of an RT_GROUP_ICON directory
  BYTE nWidth, nHeight, nColours, nReserved;
  WORD nPlanes, nBitCount;
  DWORD nBytes;
  WORD nId;
};
#pragma pack(pop)

// An icon resource is a directory (RT_GROUP_ICON) naming one RT_ICON per image: rebuild the
// .ico file, whose directory gives file offsets instead of resource ids.
bool LoadIconFile(HMODULE module, LPCSTR name, std::vector<std::uint8_t>& bytes) {
  const std::uint8_t* pGroup = nullptr;
  DWORD nGroupBytes = 0;
  if (!ResourceBytes(module, name, MAKEINTRESOURCEA(14) /* RT_GROUP_ICON */, pGroup, nGroupBytes))
    return false;
  if (nGroupBytes < 6) return false;
  WORD nCount = static_cast<WORD>(pGroup[4] | (pGroup[5] << 8));
  if (nGroupBytes < 6u + nCount * sizeof(GroupIconEntry)) return false;
  std::vector<std::uint8_t> images;
  Append(bytes, 0, 2);
  Append(bytes, 1, 2);
  Append(bytes, nCount, 2);
  DWORD nOffset = 6 + 16u * nCount;
  for (WORD i = 0; i < nCount; ++i) {
    GroupIconEntry entry;
    std::memcpy(&entry, pGroup + 6 + i * sizeof entry, sizeof entry);
    const std::uint8_t* pImage = nullptr;
    DWORD nImageBytes = 0;
    if (!ResourceBytes(module, MAKEINTRESOURCEA(entry.nId), MAKEINTRESOURCEA(3) /* RT_ICON */,
                       pImage, nImageBytes))
      return false;
    bytes.insert(bytes.end(), {entry.nWidth, entry.nHeight, entry.nColours, entry.nReserved});
    Append(bytes, entry.nPlanes, 2);
    Append(bytes, entry.nBitCount, 2);
    Append(bytes, nImageBytes, 4);
    Append(bytes, nOffset, 4);
    nOffset += nImageBytes;
    images.insert(images.end(), pImage, pImage + nImageBytes);
  }
  bytes.insert(bytes.end(), images.begin(), images.end());
  return true;
}

}  // namespace

bool LoadModuleString(platform::ModuleHandle module, std::uint16_t nId, std::u16string& text) {
  // The driver's own strings are in its resource section, as a language module's are.
  return zv::ReadLanguageModuleString(module, nId, text);
}

bool LoadModuleImage(platform::ModuleHandle module, ImageKind kind, const std::string& name,
                     std::vector<std::uint8_t>& bytes) {
  bytes.clear();
  if (module == nullptr) return false;
  std::string storage;
  LPCSTR resource = ResourceName(name, storage);
  bool bFound = kind == ImageKind::kIcon ? LoadIconFile(AsModule(module), resource, bytes)
                                         : LoadBitmapFile(AsModule(module), resource, bytes);
  if (!bFound) bytes.clear();
  return bFound;
}

}  // namespace resources
