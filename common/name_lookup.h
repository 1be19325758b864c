// How a file name is found in a directory: letter case does not count, and an
// exact match comes first.
#pragma once

#include <optional>
#include <string_view>

#include "bounded_string.h"

namespace dos {

// The entry of directory (an open directory descriptor, or AT_FDCWD for the
// current one) that name stands for, as name_choice (name_match.h) chooses
// among its entries. Gives nothing when no entry matches or the directory
// cannot be read. The type of the entry is
// not looked at: a directory or a dangling link matches like a file.
std::optional<long_string> find_name(int directory, std::string_view name);

}  // namespace dos
