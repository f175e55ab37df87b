// standin/mapi_streams.h: the binary streams of an item's named properties: the definitions of
// its user-defined fields and its voting options.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace standin {

// One user-defined field as a PidLidPropertyDefinitionStream defines it.
struct CFieldDefinition {
  std::string m_strName;  // UTF-8
  std::int32_t m_nType;   // automation::ol::UserPropertyType, or kUnknownUserType
};

// The user-defined (PDO_IS_CUSTOM) fields of a property definition stream, in stream order.
// False when the stream is malformed.
[[nodiscard]] bool ParsePropertyDefinitionStream(const std::uint8_t* data, std::size_t nSize,
                                                 std::vector<CFieldDefinition>& fields);

// The display names of a PidLidVerbStream's voting options, joined by ";". False when the
// stream is malformed.
[[nodiscard]] bool ParseVotingOptions(const std::uint8_t* data, std::size_t nSize,
                                      std::string& strOptions);

}  // namespace standin
