// Bytes of the judges' or a program's files as a report or a message shows
// them.
#pragma once

#include <string>
#include <string_view>

namespace judge {

// Printable ASCII (32 to 126) as it is, every other byte as \xNN in upper-case
// hexadecimal.
std::string printable(std::string_view bytes);

}  // namespace judge
