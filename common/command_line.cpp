#include "command_line.h"

#include <string_view>

#include "text_bytes.h"

namespace dos {
namespace {

constinit bounded_string<command_line_limit> command_line;

}  // namespace

void record_command_line(int argc, const char* const* argv) {
  command_line.clear();
  for (int i = 1; i < argc; ++i) {
    if (i > 1) command_line.append(" ");
    command_line.append(argv[i]);
  }
}

long_string command_argument(std::size_t n) {
  std::string_view rest = command_line.view();
  for (std::size_t word = 1; !rest.empty(); ++word) {
    std::size_t start = 0;
    while (start < rest.size() && is_blank(rest[start])) ++start;
    std::size_t end = start;
    while (end < rest.size() && !is_blank(rest[end])) ++end;
    if (start == end) break;
    if (word == n) return long_string(rest.substr(start, end - start));
    rest.remove_prefix(end);
  }
  return long_string();
}

}  // namespace dos
