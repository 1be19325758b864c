#include "command_options.h"

namespace judge {

bool option_reader::flag(std::string_view name) {
  if (!more() || arguments_[at_] != name) return false;
  ++at_;
  return true;
}

bool option_reader::value(std::string_view name, std::string& taken) {
  if (!more()) return false;
  const std::string& argument = arguments_[at_];
  std::string with_equals = std::string(name) + "=";
  if (argument.starts_with(with_equals)) {
    taken = argument.substr(with_equals.size());
  } else if (name.size() == 2 && argument.starts_with(name) && argument.size() > 2) {
    taken = argument.substr(2);  // "-j4"
  } else if (argument == name) {
    if (at_ + 1 >= arguments_.size() || arguments_[at_ + 1] == "--") {
      error = std::string(name) + " needs a value";
      ++at_;
      return true;
    }
    taken = arguments_[++at_];
  } else {
    return false;
  }
  ++at_;
  if (taken.empty() && error.empty()) error = std::string(name) + " needs a value";
  return true;
}

std::vector<std::string> option_reader::program() const {
  if (at_ >= arguments_.size()) return {};
  return std::vector<std::string>(arguments_.begin() + static_cast<std::ptrdiff_t>(at_) + 1,
                                  arguments_.end());
}

std::optional<std::uint64_t> whole_number(const std::string& text, std::uint64_t low,
                                          std::uint64_t high) {
  if (text.empty() || text.size() > 18 || text.find_first_not_of("0123456789") != std::string::npos)
    return std::nullopt;
  std::uint64_t value = std::stoull(text);
  if (value < low || value > high) return std::nullopt;
  return value;
}

}  // namespace judge
