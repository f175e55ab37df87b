// tests/support/msg_file.h: POSIX only. Small MSG files written for a test with libgsf's OLE
// writer: the properties a test names, and nothing else.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace testsupport {

// One property of a message: its tag (id << 16 | MAPI type) and its bytes (little-endian
// numbers, 8-bit or UTF-16LE text, binary data).
struct CMsgProperty {
  std::uint32_t m_nTag;
  std::vector<std::uint8_t> m_value;
};

// A 32-bit value's bytes, little-endian.
std::vector<std::uint8_t> Le32Bytes(std::uint32_t n);
// A text's bytes as they stand.
std::vector<std::uint8_t> BytesOf(const std::string& text);

// Writes the MSG file `strPath`: a property stream with the fixed-size values and one stream for
// each variable-size one. False when the file cannot be written.
bool WriteMsgFile(const std::string& strPath, const std::vector<CMsgProperty>& properties);

// A compressed-RTF stream (PidTagRtfCompressed) of `rtf` in LZFu form, every byte a literal.
std::vector<std::uint8_t> LiteralLzfu(const std::string& rtf);

}  // namespace testsupport
