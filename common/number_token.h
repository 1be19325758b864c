// The grammar of a number token and its length.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace dos {

// A token is at most this many bytes: reading a number collects no more, and
// the rest of a longer run of non-blank bytes begins the next token.
inline constexpr std::size_t token_limit = 32;

// Converts a whole token: an optional "+" or "-", then either decimal digits
// or "$" and hexadecimal digits (either case); leading zeros are allowed.
//  - Decimal: the signed value must lie in -2147483648 .. 2147483647.
//  - Hexadecimal: at most 32 significant bits, taken as two's complement with
//    no further range test ("$FFFFFFFF" is -1); "-" negates with wrap-around
//    ("-$80000000" is -2147483648).
// Gives nothing for any other token: empty, a sign or "$" alone, two signs,
// any other byte, a value out of range.
std::optional<std::int32_t> parse_number_token(std::string_view token);

}  // namespace dos
