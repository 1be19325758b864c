// A UUID derived from a name, the same for the same name on every machine:
// the name-based kind (version 5), the SHA-1 of a namespace UUID and the
// name's bytes.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace judge {

// The SHA-1 digest of bytes.
std::array<std::uint8_t, 20> sha1(std::string_view bytes);

// The version 5 UUID of name in the namespace of problem packages made by
// `judge export`, as "xxxxxxxx-xxxx-5xxx-yxxx-xxxxxxxxxxxx" in lower case.
std::string name_uuid(std::string_view name);

// Whether text has the form of a UUID: 32 hexadecimal digits in groups of
// 8, 4, 4, 4 and 12 joined by '-'.
bool is_uuid(std::string_view text);

}  // namespace judge
