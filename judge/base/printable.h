// How a report or a message shows bytes of the judges' or a program's files,
// and counts of things.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace judge {

// Printable ASCII (32 to 126) as it is, every other byte as \xNN in upper-case
// hexadecimal.
std::string printable(std::string_view bytes);

// The first most bytes as printable shows them, and "..." behind them when
// bytes is longer, so that a huge line makes no huge message.
std::string printable(std::string_view bytes, std::size_t most);

// "1 fault", "3 faults": count and thing, with an "s" unless count is 1.
std::string counted(std::size_t count, std::string_view thing);

}  // namespace judge
