// Lines and tokens of bytes held in memory, split as the layer reads a file:
// for the tools that look at whole files at once (the harness's messages,
// its references and generated tests), so that they split as the programs
// read.
#pragma once

#include <cstddef>
#include <limits>
#include <string_view>
#include <vector>

namespace dos {

// The lines of bytes, each without its line end: a line ends at a CR, and an
// LF right behind it belongs to the same line end. Nothing follows the last
// line end: bytes that end with a line end have no empty last line. An LF
// elsewhere is an ordinary byte of its line.
std::vector<std::string_view> split_lines(std::string_view bytes);

// The first tokens of text, at most most of them: the runs of bytes that are
// not blanks (is_blank, text_bytes.h). A caller that needs n tokens asks for
// n + 1 to tell whether there are more.
std::vector<std::string_view> split_tokens(
    std::string_view text, std::size_t most = std::numeric_limits<std::size_t>::max());

// The same with the bytes that separate tokens chosen by separates: for a
// tool that names a byte the programs take as a blank where it stands.
std::vector<std::string_view> split_tokens(std::string_view text, std::size_t most,
                                           bool (*separates)(char));

}  // namespace dos
