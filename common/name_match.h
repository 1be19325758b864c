// Which of the names in a directory a file name stands for: letter case does
// not count, and an exact match comes first.
#pragma once

#include <optional>
#include <string_view>

#include "bounded_string.h"

namespace dos {

// Offered the entries of one directory, in any order, keeps the one name
// stands for: name itself when it is offered, else the first entry, in byte
// order of the names, that equals name when ASCII letters are folded to one
// case. Nothing else about an entry is looked at.
class name_choice {
 public:
  explicit name_choice(std::string_view name) : name_(name) {}

  // Considers one entry. True once name itself was offered: no later entry
  // can be chosen over it.
  bool offer(std::string_view entry);

  // The entry chosen so far, if any matched.
  const std::optional<long_string>& match() const { return match_; }

 private:
  std::string_view name_;
  std::optional<long_string> match_;
  bool exact_ = false;
};

}  // namespace dos
