// The line an error stop writes, made and taken apart in one place:
//   "Runtime error " e as three digits " at " XXXX ":" YYYY "."
// where XXXX:YYYY, in upper-case hexadecimal, names the failing check: a code
// of its source file's base name and its line. The stop adds CR LF.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "code_location.h"

namespace dos::error_stop_line {

// Every error stop line has this many bytes before its line end.
inline constexpr std::size_t size = 31;

// The line for error (its last three decimal digits) and the check at where,
// for example "Runtime error 002 at 1A2B:0031.".
std::array<char, size> format(std::uint16_t error, code_location where);

// The 16-bit code naming a source file in the line: FNV-1a over the base name
// of path, folded to 16 bits.
std::uint16_t file_code(std::string_view path);

struct fields {
  std::uint16_t error = 0;      // 0 to 999
  std::uint16_t file_code = 0;  // XXXX
  std::uint16_t line = 0;       // YYYY, the low 16 bits of the source line
};

// The fields of a line made by format, without its line end. Gives nothing
// for anything else: another length, lower-case hexadecimal, a missing part.
std::optional<fields> parse(std::string_view line);

}  // namespace dos::error_stop_line
