// tests/standin/mapi_streams_test.cpp: the property definition and verb streams: the fields and
// options they hold, their types, and every stream cut short refused.
#include "standin/mapi_streams.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "tests/standin/standin_test_util.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Writes the low byte first and drops all bits above the low 16, so 0x0102 becomes the bytes 02
// 01.
void AppendWord(Bytes& s, std::uint32_t n) {
  s.push_back(static_cast<std::uint8_t>(n));
  s.push_back(static_cast<std::uint8_t>(n >> 8));
}
// Low word first, which together with AppendWord makes the four bytes little-endian: 0x0103
// becomes 03 01 00 00.
void AppendDword(Bytes& s, std::uint32_t n) {
  AppendWord(s, n & 0xFFFF);
  AppendWord(s, n >> 16);
}

TEST(MapiStreams, ADefinitionStreamGivesItsCustomFieldsAndNothingWhenCut) {
  const Bytes stream = standintest::DefinitionStream();
  std::vector<standin::CFieldDefinition> fields;
  ASSERT_TRUE(standin::ParsePropertyDefinitionStream(stream.data(), stream.size(), fields));
  ASSERT_EQ(fields.size(), 1u) << "only custom fields are user properties";
  EXPECT_EQ(fields[0].m_strName, "Hours");
  EXPECT_EQ(fields[0].m_nType, 7) << "olDuration, from the InternalType over the VARIANT type";
  // Tries each proper prefix, from the empty stream to one byte short. The vector is fresh on each
  // pass, so no fields carry over from an earlier parse.
  for (std::size_t n = 0; n < stream.size(); ++n) {
    std::vector<standin::CFieldDefinition> cut;
    EXPECT_FALSE(standin::ParsePropertyDefinitionStream(stream.data(), n, cut)) << n;
  }
  Bytes other = stream;
  // Only the low byte of the leading version word changes. The rest is still the stream accepted
  // above, so a refusal can only come from the version.
  other[0] = 0x04;
  EXPECT_FALSE(standin::ParsePropertyDefinitionStream(other.data(), other.size(), fields))
      << "a version the stand-in does not know";
}

// One custom field "F" of VARIANT type `nVarType` in a stream of `nVersion`; 0x0103 streams also
// carry `nInternal` and no skip block.
Bytes OneFieldStream(std::uint16_t nVersion, std::uint16_t nVarType, std::uint32_t nInternal) {
  Bytes s;
  AppendWord(s, nVersion);
  AppendDword(s, 1);
  AppendDword(s, 0x01);  // PDO_IS_CUSTOM
  AppendWord(s, nVarType);
  AppendDword(s, 0);  // DispID
  // The name's length counts UTF-16 units, not bytes: 1 here, followed by the two bytes of 'F'.
  AppendWord(s, 1);
  AppendWord(s, u'F');
  // An empty string is just its zero length byte, so five bytes cover all five.
  for (int i = 0; i < 5; ++i) s.push_back(0);  // five empty PackedAnsiStrings
  // A 0x0102 stream ends the field here and `nInternal` is ignored, which is why those rows of the
  // table below pass 0.
  if (nVersion == 0x0103) {
    AppendDword(s, nInternal);
    // A zero size stands where a skip block would begin, so none follows.
    AppendDword(s, 0);
  }
  return s;
}

TEST(MapiStreams, AFieldsTypeComesFromItsInternalTypeElseFromItsVariantType) {
  const struct {
    const char* pszWhat;
    std::uint16_t nVersion;
    std::uint16_t nVarType;
    std::uint32_t nInternal;
    std::int32_t nType;  // OlUserPropertyType; 0 for none
  } aCases[] = {
      {"text", 0x0102, 8, 0, 1},
      {"number", 0x0102, 5, 0, 3},
      {"currency", 0x0102, 6, 0, 14},
      {"yes/no", 0x0102, 11, 0, 6},
      {"date", 0x0102, 7, 0, 5},
      {"integer", 0x0102, 3, 0, 20},
      {"keywords as an array", 0x0102, 0x2008, 0, 11},
      {"keywords as a vector", 0x0102, 0x1008, 0, 11},
      {"a VARIANT type no user property has", 0x0102, 17, 0, 0},
      {"percent over number", 0x0103, 5, 2, 12},
      {"formula", 0x0103, 8, 8, 18},
      {"combination", 0x0103, 8, 12, 19},
      {"integer over number", 0x0103, 5, 14, 20},
      {"an unknown InternalType keeps the VARIANT type", 0x0103, 7, 99, 5},
  };
  for (const auto& c : aCases) {
    SCOPED_TRACE(c.pszWhat);
    const Bytes stream = OneFieldStream(c.nVersion, c.nVarType, c.nInternal);
    std::vector<standin::CFieldDefinition> fields;
    // A VARIANT type without a counterpart is no parse failure: the row with type 17 must still
    // succeed and give one field, with type 0.
    ASSERT_TRUE(standin::ParsePropertyDefinitionStream(stream.data(), stream.size(), fields));
    ASSERT_EQ(fields.size(), 1u);
    EXPECT_EQ(fields[0].m_strName, "F");
    EXPECT_EQ(fields[0].m_nType, c.nType);
  }
}

// A verb stream with the options "Yes" (a vote), "Reply" (no vote) and "No" (a vote), and with
// `unicode` as the Unicode copies of their names when it is not empty.
Bytes VerbStream(const std::vector<std::u16string>& unicode) {
  Bytes s;
  AppendWord(s, 0x0102);
  AppendDword(s, 3);
  const std::pair<std::uint32_t, std::string> aOptions[] = {{4, "Yes"}, {1, "Reply"}, {4, "No"}};
  for (const auto& [nType, name] : aOptions) {
    AppendDword(s, nType);
    s.push_back(static_cast<std::uint8_t>(name.size()));
    s.insert(s.end(), name.begin(), name.end());
    // The length of "IPM.Note", which must change along with the characters below.
    s.push_back(8);
    s.insert(s.end(), {'I', 'P', 'M', '.', 'N', 'o', 't', 'e'});
    s.push_back(0);
    s.push_back(static_cast<std::uint8_t>(name.size()));
    s.insert(s.end(), name.begin(), name.end());
    s.insert(s.end(), 29, 0);
  }
  if (!unicode.empty()) {
    AppendWord(s, 0x0104);
    // Names are matched to options by position, so `unicode` needs one entry for each of the three
    // options, the non-vote "Reply" included.
    for (const std::u16string& name : unicode) {
      for (int nCopy = 0; nCopy < 2; ++nCopy) {
        s.push_back(static_cast<std::uint8_t>(name.size()));
        for (char16_t c : name) AppendWord(s, c);
      }
    }
  }
  return s;
}

TEST(MapiStreams, VotingOptionsAreTheVoteNamesTheirUnicodeCopiesPreferred) {
  std::string strOptions;
  const Bytes ansi = VerbStream({});
  ASSERT_TRUE(standin::ParseVotingOptions(ansi.data(), ansi.size(), strOptions));
  EXPECT_EQ(strOptions, "Yes;No");
  // Unlike the Unicode copies, the 8-bit part is required in full, so any cut within it fails the
  // whole parse.
  for (std::size_t n = 0; n < ansi.size(); ++n)
    EXPECT_FALSE(standin::ParseVotingOptions(ansi.data(), n, strOptions)) << n;

  const Bytes unicode = VerbStream({u"J\u00E4", u"Antworten", u"N\u00F6"});
  ASSERT_TRUE(standin::ParseVotingOptions(unicode.data(), unicode.size(), strOptions));
  // The result is UTF-8, where U+00E4 becomes C3 A4. "Antworten" is missing because it belongs to
  // the option of type 1.
  EXPECT_EQ(strOptions, "J\xC3\xA4;N\xC3\xB6");
  // Unicode copies cut short are not used: the 8-bit names stand.
  ASSERT_TRUE(standin::ParseVotingOptions(unicode.data(), unicode.size() - 1, strOptions));
  EXPECT_EQ(strOptions, "Yes;No");
}

}  // namespace
