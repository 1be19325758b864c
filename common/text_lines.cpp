#include "text_lines.h"

#include "text_bytes.h"

namespace dos {

std::vector<std::string_view> split_lines(std::string_view bytes) {
  std::vector<std::string_view> lines;
  while (!bytes.empty()) {
    std::size_t end = bytes.find(static_cast<char>(carriage_return));
    if (end == std::string_view::npos) {
      lines.push_back(bytes);
      break;
    }
    lines.push_back(bytes.substr(0, end));
    bytes.remove_prefix(end + 1);
    if (!bytes.empty() && bytes.front() == static_cast<char>(line_feed)) bytes.remove_prefix(1);
  }
  return lines;
}

std::vector<std::string_view> split_tokens(std::string_view text, std::size_t most,
                                           bool (*separates)(char)) {
  std::vector<std::string_view> tokens;
  std::size_t at = 0;
  while (at < text.size() && tokens.size() < most) {
    while (at < text.size() && separates(text[at])) ++at;
    std::size_t start = at;
    while (at < text.size() && !separates(text[at])) ++at;
    if (at > start) tokens.push_back(text.substr(start, at - start));
  }
  return tokens;
}

std::vector<std::string_view> split_tokens(std::string_view text, std::size_t most) {
  return split_tokens(text, most, [](char byte) { return is_blank(byte); });
}

}  // namespace dos
