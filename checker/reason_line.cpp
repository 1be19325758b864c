#include "reason_line.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <utility>

namespace reason_line {
namespace {

constexpr std::string_view lead = "checker-reason";

constexpr std::array<std::pair<cause, std::string_view>, 10> cause_names{{
    {cause::accepted, "accepted"},
    {cause::count, "count"},
    {cause::unknown_name, "unknown-name"},
    {cause::salary, "salary"},
    {cause::conflict, "conflict"},
    {cause::answer_total, "answer-total"},
    {cause::reference_total, "reference-total"},
    {cause::incomplete_line, "incomplete-line"},
    {cause::file_ended, "file-ended"},
    {cause::error_stop, "error-stop"},
}};

constexpr std::array<std::pair<step, std::string_view>, 12> step_names{{
    {step::open, "open"},
    {step::budget, "budget"},
    {step::roster_size, "roster-size"},
    {step::roster_line, "roster-line"},
    {step::pair, "pair"},
    {step::answer_count, "answer-count"},
    {step::listed_line, "listed-line"},
    {step::answer_total, "answer-total"},
    {step::reference_count, "reference-count"},
    {step::reference_line, "reference-line"},
    {step::reference_total, "reference-total"},
    {step::conflict_line, "conflict-line"},
}};

constexpr std::array<std::pair<file, std::string_view>, 4> file_names{{
    {file::problem_input, "problem-input"},
    {file::answer, "answer"},
    {file::reference, "reference"},
    {file::standard_output, "standard-output"},
}};

template <typename Value, std::size_t size>
std::string_view name_of(const std::array<std::pair<Value, std::string_view>, size>& names,
                         Value value) {
  for (const auto& [each, name] : names) {
    if (each == value) return name;
  }
  return "unknown";
}

template <typename Value, std::size_t size>
Value value_of(const std::array<std::pair<Value, std::string_view>, size>& names,
               std::string_view name) {
  for (const auto& [value, each] : names) {
    if (each == name) return value;
  }
  return Value::unknown;
}

void add(std::string& line, std::string_view key, std::string_view value) {
  static constexpr char digits[] = "0123456789ABCDEF";
  line += ' ';
  line += key;
  line += '=';
  for (char byte : value) {
    auto code = static_cast<unsigned char>(byte);
    if (code > 32 && code < 127 && byte != '%' && byte != '=') {
      line += byte;
    } else {
      line += '%';
      line += digits[code >> 4];
      line += digits[code & 0xF];
    }
  }
}

void add(std::string& line, std::string_view key, long value) {
  add(line, key, std::to_string(value));
}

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

std::string_view cause_name(cause which) { return name_of(cause_names, which); }
std::string_view step_name(step which) { return name_of(step_names, which); }
std::string_view file_name(file which) { return name_of(file_names, which); }

std::string format(const reason& why) {
  std::string line(lead);
  add(line, "cause", cause_name(why.cause));
  if (why.error != 0) add(line, "error", why.error);
  if (why.step != step::none) add(line, "step", step_name(why.step));
  if (why.item != 0) add(line, "item", why.item);
  if (why.file != file::none) add(line, "file", file_name(why.file));
  if (!why.file_name.empty()) add(line, "name", why.file_name);
  if (why.line > 0) add(line, "line", why.line);
  if (why.text) add(line, "text", *why.text);
  if (why.expected) add(line, "expected", *why.expected);
  if (why.found) add(line, "found", *why.found);
  if (why.count) add(line, "count", *why.count);
  if (why.sum) add(line, "sum", *why.sum);
  if (why.space_seen) add(line, "space", *why.space_seen ? "yes" : "no");
  for (const std::string& name : why.with) add(line, "with", name);
  line += '\n';
  return line;
}

std::optional<reason> parse(std::string_view standard_error) {
  // The last reason line: a checker writes one, just before it stops.
  std::string_view line;
  bool found = false;
  while (!standard_error.empty()) {
    std::size_t end = std::min(standard_error.find('\n'), standard_error.size());
    std::string_view each = standard_error.substr(0, end);
    if (each.starts_with(lead) && (each.size() == lead.size() || each[lead.size()] == ' ')) {
      line = each.substr(lead.size());
      found = true;
    }
    standard_error.remove_prefix(std::min(standard_error.size(), end + 1));
  }
  if (!found) return std::nullopt;

  reason why;
  bool has_cause = false;
  while (!line.empty()) {
    if (line.front() == ' ') {
      line.remove_prefix(1);
      continue;
    }
    std::string_view field = line.substr(0, line.find(' '));
    line.remove_prefix(field.size());
    std::size_t equals = field.find('=');
    if (equals == std::string_view::npos) continue;
    std::string_view key = field.substr(0, equals);
    std::string value = decoded(field.substr(equals + 1));
    std::optional<long> number = number_value(value);
    if (key == "cause") {
      why.cause = value_of(cause_names, std::string_view(value));
      has_cause = !value.empty();
    } else if (key == "error") {
      why.error = static_cast<std::uint16_t>(number.value_or(0));
    } else if (key == "step") {
      why.step = value_of(step_names, std::string_view(value));
    } else if (key == "item") {
      why.item = number.value_or(0);
    } else if (key == "file") {
      why.file = value_of(file_names, std::string_view(value));
    } else if (key == "name") {
      why.file_name = std::move(value);
    } else if (key == "line") {
      why.line = number.value_or(0);
    } else if (key == "text") {
      why.text = std::move(value);
    } else if (key == "expected") {
      why.expected = number;
    } else if (key == "found") {
      why.found = number;
    } else if (key == "count") {
      why.count = number;
    } else if (key == "sum") {
      why.sum = number;
    } else if (key == "space") {
      why.space_seen = value == "yes";
    } else if (key == "with") {
      why.with.push_back(std::move(value));
    }
  }
  if (!has_cause) return std::nullopt;
  return why;
}

}  // namespace reason_line
