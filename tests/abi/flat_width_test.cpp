// tests/abi/flat_width_test.cpp: the bytes each value type takes in the engine's flat record.
#include "abi/records.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

// Checks pairs of type and declared length against the width FlatWidthOfType gives. A word
// declared as 9 bytes still takes 2, while a text of 41 takes its declared length.
struct WidthCase {
  std::uint16_t nType, nLength;
  std::size_t nExpected;
};

TEST(FlatWidthOfTypeTest, FixedWidthsDeclaredLengthsAndTheMemoReference) {
  // A boolean declared as 2 bytes takes 2, but one declared as 0 takes 1.
  const WidthCase kCases[] = {
      {zv::kTypeByte0, 0, 1},   {zv::kTypeByte, 1, 1},     {zv::kTypeBoolean, 2, 2},
      {zv::kTypeBoolean, 0, 1}, {zv::kTypeWord2, 9, 2},    {zv::kTypeWord, 2, 2},
      {zv::kTypeInteger, 2, 4}, {zv::kTypeLong, 4, 4},     {zv::kTypeDayNumber, 4, 4},
      {zv::kTypeDouble, 4, 8},  {zv::kTypeCurrency, 8, 8}, {zv::kTypeMemo, 4, 10},
      {zv::kTypeText, 41, 41},  {zv::kTypeUnknown, 7, 7},
  };
  for (const WidthCase& c : kCases) {
    EXPECT_EQ(zv::FlatWidthOfType(c.nType, c.nLength), c.nExpected)
        << "type " << c.nType << ", length " << c.nLength;
  }
}

}  // namespace
