// tests/standin/compressed_rtf_test.cpp: compressed RTF streams: the file format's own examples,
// stored (uncompressed) RTF, sizes that do not fit the stream, and what is no such stream.
#include "standin/compressed_rtf.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/msg_file.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

std::string Decompressed(const Bytes& stream, bool bExpected = true) {
  Bytes rtf;
  EXPECT_EQ(standin::DecompressRtf(stream.data(), stream.size(), rtf), bExpected);
  return std::string(rtf.begin(), rtf.end());
}

Bytes Header(std::uint32_t nCompressed, std::uint32_t nRaw, std::uint32_t nMagic) {
  Bytes bytes;
  for (std::uint32_t n : {nCompressed, nRaw, nMagic, 0u}) {
    const Bytes le = testsupport::Le32Bytes(n);
    bytes.insert(bytes.end(), le.begin(), le.end());
  }
  return bytes;
}

TEST(CompressedRtf, TheFormatsExamplesDecompress) {
  // The two worked examples of the compressed RTF format: references into the preset
  // dictionary, and one that overlaps what it copies and ends the stream.
  const Bytes simple = {0x2d, 0x00, 0x00, 0x00, 0x2b, 0x00, 0x00, 0x00, 0x4c, 0x5a,
                        0x46, 0x75, 0xf1, 0xc5, 0xc7, 0xa7, 0x03, 0x00, 0x0a, 0x00,
                        0x72, 0x63, 0x70, 0x67, 0x31, 0x32, 0x35, 0x42, 0x32, 0x0a,
                        0xf3, 0x20, 0x68, 0x65, 0x6c, 0x09, 0x00, 0x20, 0x62, 0x77,
                        0x05, 0xb0, 0x6c, 0x64, 0x7d, 0x0a, 0x80, 0x0f, 0xa0};
  EXPECT_EQ(Decompressed(simple), "{\\rtf1\\ansi\\ansicpg1252\\pard hello world}\r\n");
  const Bytes repeated = {0x1a, 0x00, 0x00, 0x00, 0x1c, 0x00, 0x00, 0x00, 0x4c, 0x5a,
                          0x46, 0x75, 0xe2, 0xd4, 0x4b, 0x51, 0x41, 0x00, 0x04, 0x20,
                          0x57, 0x58, 0x59, 0x5a, 0x0d, 0x6e, 0x7d, 0x01, 0x0e, 0xb0};
  EXPECT_EQ(Decompressed(repeated), "{\\rtf1 WXYZWXYZWXYZWXYZWXYZ}");
  EXPECT_EQ(Decompressed(testsupport::LiteralLzfu("{\\rtf1 literal text}")),
            "{\\rtf1 literal text}");
}

TEST(CompressedRtf, StoredRtfIsTakenAsItStands) {
  Bytes stream = Header(12 + 9, 9, 0x414C454D);  // "MELA"
  const std::string rtf = "{\\rtf1 x}";
  stream.insert(stream.end(), rtf.begin(), rtf.end());
  EXPECT_EQ(Decompressed(stream), rtf);
  // A raw size past the stream's end gives what the stream holds.
  Bytes longer = Header(12 + 9, 1000, 0x414C454D);
  longer.insert(longer.end(), rtf.begin(), rtf.end());
  EXPECT_EQ(Decompressed(longer), rtf);
}

TEST(CompressedRtf, SizesThatDoNotFitTheStreamAreCut) {
  // A raw size of 2 GiB: the decompressor must neither allocate it nor read past the stream.
  Bytes huge = testsupport::LiteralLzfu("{\\rtf1 abc}");
  huge[4] = 0xFF;
  huge[5] = 0xFF;
  huge[6] = 0xFF;
  huge[7] = 0x7F;
  EXPECT_EQ(Decompressed(huge), "{\\rtf1 abc}");
  // A raw size smaller than the text cuts it there.
  Bytes shorter = testsupport::LiteralLzfu("{\\rtf1 abc}");
  shorter[4] = 5;
  EXPECT_EQ(Decompressed(shorter), "{\\rtf");
  // A compressed size past the stream's end reads what there is.
  Bytes cut = testsupport::LiteralLzfu("{\\rtf1 abcdefgh}");
  cut.resize(cut.size() - 5);
  EXPECT_EQ(Decompressed(cut), "{\\rtf1 abcd");
  EXPECT_EQ(Decompressed(Header(12, 0, 0x75465A4C)), "") << "an empty document";
}

TEST(CompressedRtf, WhatIsNoCompressedRtfIsRefused) {
  EXPECT_EQ(Decompressed({}, false), "");
  EXPECT_EQ(Decompressed({0x2d, 0x00, 0x00}, false), "") << "shorter than its header";
  EXPECT_EQ(Decompressed(Header(12, 4, 0x12345678), false), "") << "an unknown signature";
  const std::string rtf = "{\\rtf1 plain}";
  EXPECT_EQ(Decompressed(Bytes(rtf.begin(), rtf.end()), false), "")
      << "RTF that is not in a stream";
}

}  // namespace
