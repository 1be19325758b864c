/*
 * Takes the checker's captured output apart at its CR and LF characters; error_stop_number looks
 * only at what last_line returns, so a stop line with text on a later line does not count.
 */
#include "checker_output.h"

#include "error_stop_line.h"

namespace judge {

std::string last_line(std::string_view output) {
  while (!output.empty() && (output.back() == '\n' || output.back() == '\r')) {
    output.remove_suffix(1);
  }
  std::size_t start = output.find_last_of("\r\n");
  return std::string(start == std::string_view::npos ? output : output.substr(start + 1));
}

std::optional<int> error_stop_number(std::string_view output) {
  std::optional<dos::error_stop_line::fields> line = dos::error_stop_line::parse(last_line(output));
  if (!line) return std::nullopt;
  return line->error;
}

std::string join_lines(std::string_view output) {
  std::string joined;
  std::size_t start = 0;
  while (start < output.size()) {
    std::size_t end = output.find_first_of("\r\n", start);
    if (end == std::string_view::npos) end = output.size();
    // CR LF leaves an empty piece between its two characters, skipped here: for "3 7" CR LF "5 7"
    // the pieces start at 0, 4 and 5.
    if (end > start) {
      if (!joined.empty()) joined += ", ";
      joined.append(output.substr(start, end - start));
    }
    start = end + 1;
  }
  return joined;
}

}  // namespace judge
