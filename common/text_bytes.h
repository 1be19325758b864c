// The bytes every text file gives a meaning to: the line end, the end mark and
// the blanks. The layer, the command line and the tools that check files for
// the programs all take them from here.
#pragma once

namespace dos {

// On input a line ends at a CR; an LF right behind it belongs to the same line
// end. On output every line end is CR LF.
inline constexpr unsigned char carriage_return = 13;
inline constexpr unsigned char line_feed = 10;

// The byte 26 marks the end of the data: reading stops in front of it.
inline constexpr unsigned char end_of_data = 26;

// A blank is any byte from 0 to 32; bytes 128 to 255 are not blanks. Takes a
// byte as char (of either signedness) or unsigned char, and -1, the end of a
// file, which is no blank either.
constexpr bool is_blank(int byte) { return byte >= 0 && byte <= 32; }

}  // namespace dos
