/*
 * Makes arbitrary bytes fit for one-line messages. A backslash is shown as it is, so the text
 * cannot always be turned back into the bytes.
 */
#include "printable.h"

namespace judge {

std::string printable(std::string_view bytes) {
  static constexpr char hex_digits[] = "0123456789ABCDEF";
  std::string shown;
  shown.reserve(bytes.size());
  for (char byte : bytes) {
    auto value = static_cast<unsigned char>(byte);
    if (value >= 32 && value < 127) {
      shown += byte;
    } else {
      shown += "\\x";
      shown += hex_digits[value >> 4];
      shown += hex_digits[value & 0xF];
    }
  }
  return shown;
}

// The limit counts input bytes, not shown characters: with most 2, two LF bytes and more give
// "\x0A\x0A...".
std::string printable(std::string_view bytes, std::size_t most) {
  if (bytes.size() <= most) return printable(bytes);
  return printable(bytes.substr(0, most)) + "...";
}

std::string counted(std::size_t count, std::string_view thing) {
  return std::to_string(count) + " " + std::string(thing) + (count == 1 ? "" : "s");
}

}  // namespace judge
