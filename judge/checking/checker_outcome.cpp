#include "checker_outcome.h"

#include <algorithm>
#include <charconv>


namespace judge {
namespace {

// "%41" gives 'A'; a '%' not followed by two hexadecimal digits stays.
std::string decoded(std::string_view value) {
  auto digit = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  std::string text;
  for (std::size_t i = 0; i < value.size(); ++i) {
    if (value[i] == '%' && i + 2 < value.size() && digit(value[i + 1]) >= 0 &&
        digit(value[i + 2]) >= 0) {
      text += static_cast<char>(digit(value[i + 1]) * 16 + digit(value[i + 2]));
      i += 2;
    } else {
      text += value[i];
    }
  }
  return text;
}

std::optional<long> number_value(std::string_view value) {
  long parsed = 0;
  auto [end, failure] = std::from_chars(value.data(), value.data() + value.size(), parsed);
  if (failure != std::errc() || end != value.data() + value.size()) return std::nullopt;
  return parsed;
}

}  // namespace

std::optional<checker_reason> parse_checker_reason(std::string_view standard_error) {
  constexpr std::string_view lead = "checker-reason ";
  std::string_view line;
  bool found = false;
  while (!standard_error.empty()) {
    std::size_t end = std::min(standard_error.find('\n'), standard_error.size());
    if (standard_error.starts_with(lead)) {
      line = standard_error.substr(lead.size(), end - lead.size());
      found = true;
    }
    standard_error.remove_prefix(std::min(standard_error.size(), end + 1));
  }
  if (!found) return std::nullopt;

  checker_reason reason;
  while (!line.empty()) {
    std::string_view field = line.substr(0, line.find(' '));
    line.remove_prefix(std::min(line.size(), field.size() + 1));
    std::size_t equals = field.find('=');
    if (equals == std::string_view::npos) continue;
    std::string_view key = field.substr(0, equals);
    std::string value = decoded(field.substr(equals + 1));
    std::optional<long> number = number_value(value);
    if (key == "cause") {
      reason.cause = value;
    } else if (key == "step") {
      reason.step = value;
    } else if (key == "file") {
      reason.file = value;
    } else if (key == "name") {
      reason.file_name = value;
    } else if (key == "text") {
      reason.text = value;
    } else if (key == "with") {
      reason.with.push_back(value);
    } else if (key == "space") {
      reason.space_seen = value == "yes";
    } else if (key == "item") {
      reason.item = number.value_or(0);
    } else if (key == "line") {
      reason.line = number.value_or(0);
    } else if (key == "error") {
      reason.error = static_cast<std::uint16_t>(number.value_or(0));
    } else if (key == "expected") {
      reason.expected = number;
    } else if (key == "found") {
      reason.found = number;
    } else if (key == "count") {
      reason.count = number;
    } else if (key == "sum") {
      reason.sum = number;
    }
  }
  if (reason.cause.empty()) return std::nullopt;
  return reason;
}

}  // namespace judge
