// tests/support/msg_file.cpp: POSIX only. MSG files through libgsf's OLE writer.
#include "tests/support/msg_file.h"

#include <gsf/gsf-outfile-msole.h>
#include <gsf/gsf-outfile.h>
#include <gsf/gsf-output-stdio.h>

#include <algorithm>
#include <cstdio>

namespace testsupport {
namespace {

// Builds a small OLE file holding one message. WriteMsgFile opens a plain file, wraps it in
// libgsf's OLE writer and walks the properties once. Each property adds 16 bytes to a buffer: tag,
// flags and eight bytes that hold the value itself if IsFixedSize knows its type, or else its
// size, with the bytes going to a child stream through WriteChild. The buffer is written last, as
// a stream of its own. LiteralLzfu is separate and produces bytes that can serve as a property's
// value; both rely on Le32Bytes for their numbers.
bool IsFixedSize(std::uint16_t nType) {
  switch (nType) {
    case 0x0002:  // PT_SHORT
    case 0x0003:  // PT_LONG
    case 0x0004:  // PT_FLOAT
    case 0x0005:  // PT_DOUBLE
    case 0x0006:  // PT_CURRENCY
    case 0x0007:  // PT_APPTIME
    case 0x000B:  // PT_BOOLEAN
    case 0x0014:  // PT_I8
    case 0x0040:  // PT_SYSTIME
      return true;
    default:
      return false;
  }
}

bool WriteChild(GsfOutfile* pOle, const std::string& strName,
                const std::vector<std::uint8_t>& bytes) {
  GsfOutput* pChild = gsf_outfile_new_child(pOle, strName.c_str(), FALSE);
  if (pChild == nullptr) return false;
  // An empty value skips the write but still leaves a stream of length zero.
  const bool bOk = bytes.empty() || gsf_output_write(pChild, bytes.size(), bytes.data()) != FALSE;
  // The child is closed and released even after a failed write, so a failure leaks nothing.
  const bool bClosed = gsf_output_close(pChild) != FALSE;
  g_object_unref(pChild);
  return bOk && bClosed;
}

}  // namespace

std::vector<std::uint8_t> Le32Bytes(std::uint32_t n) {
  return {static_cast<std::uint8_t>(n), static_cast<std::uint8_t>(n >> 8),
          static_cast<std::uint8_t>(n >> 16), static_cast<std::uint8_t>(n >> 24)};
}

std::vector<std::uint8_t> BytesOf(const std::string& text) {
  return std::vector<std::uint8_t>(text.begin(), text.end());
}

bool WriteMsgFile(const std::string& strPath, const std::vector<CMsgProperty>& properties) {
  GError* pError = nullptr;
  GsfOutput* pFile = gsf_output_stdio_new(strPath.c_str(), &pError);
  if (pFile == nullptr) {
    if (pError != nullptr) g_error_free(pError);
    return false;
  }
  GsfOutfile* pOle = gsf_outfile_msole_new(pFile);
  // The top-level message's header: reserved, next recipient and attachment ids, their counts.
  std::vector<std::uint8_t> stream(32, 0);
  bool bOk = pOle != nullptr;
  for (const CMsgProperty& property : properties) {
    const std::vector<std::uint8_t> tag = Le32Bytes(property.m_nTag);
    stream.insert(stream.end(), tag.begin(), tag.end());
    const std::vector<std::uint8_t> flags = Le32Bytes(0x06);  // readable and writable
    stream.insert(stream.end(), flags.begin(), flags.end());
    std::vector<std::uint8_t> value(8, 0);
    // The cast keeps the low 16 bits: tag 0x0037001E has type 0x001E, which is not listed, so its
    // bytes go to the stream "__substg1.0_0037001E".
    if (IsFixedSize(static_cast<std::uint16_t>(property.m_nTag))) {
      // A short value keeps zeros in its upper bytes; anything past eight bytes is dropped.
      for (std::size_t i = 0; i < property.m_value.size() && i < 8; ++i)
        value[i] = property.m_value[i];
    } else {
      const std::vector<std::uint8_t> size =
          Le32Bytes(static_cast<std::uint32_t>(property.m_value.size()));
      std::copy(size.begin(), size.end(), value.begin());
      char aName[32];
      std::snprintf(aName, sizeof aName, "__substg1.0_%08X", property.m_nTag);
      if (bOk) bOk = WriteChild(pOle, aName, property.m_value);
    }
    stream.insert(stream.end(), value.begin(), value.end());
  }
  if (bOk) bOk = WriteChild(pOle, "__properties_version1.0", stream);
  if (pOle != nullptr) {
    // Closing the OLE writer completes the compound file, so it must come before pFile is
    // released, and its failure counts.
    if (gsf_output_close(GSF_OUTPUT(pOle)) == FALSE) bOk = false;
    g_object_unref(pOle);
  }
  g_object_unref(pFile);
  return bOk;
}

std::vector<std::uint8_t> LiteralLzfu(const std::string& rtf) {
  std::vector<std::uint8_t> body;
  for (std::size_t i = 0; i < rtf.size(); i += 8) {
    body.push_back(0x00);  // eight flags of 0: eight literal bytes follow
    for (std::size_t k = i; k < i + 8 && k < rtf.size(); ++k)
      body.push_back(static_cast<std::uint8_t>(rtf[k]));
  }
  // The first field counts what follows it: 12 more header bytes and the body. Ten characters make
  // a body of 12 (two flag bytes), so it reads 24 and the stream has 28 bytes.
  std::vector<std::uint8_t> stream = Le32Bytes(static_cast<std::uint32_t>(body.size() + 12));
  const std::vector<std::uint8_t> raw = Le32Bytes(static_cast<std::uint32_t>(rtf.size()));
  stream.insert(stream.end(), raw.begin(), raw.end());
  const std::vector<std::uint8_t> magic = Le32Bytes(0x75465A4C);  // "LZFu"
  stream.insert(stream.end(), magic.begin(), magic.end());
  const std::vector<std::uint8_t> crc(4, 0);  // the reader does not check it
  stream.insert(stream.end(), crc.begin(), crc.end());
  stream.insert(stream.end(), body.begin(), body.end());
  return stream;
}

}  // namespace testsupport
