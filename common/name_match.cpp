#include "name_match.h"

namespace dos {
namespace {

unsigned char fold_case(unsigned char byte) {
  return byte >= 'a' && byte <= 'z' ? static_cast<unsigned char>(byte - 'a' + 'A') : byte;
}

bool equal_folded(std::string_view left, std::string_view right) {
  if (left.size() != right.size()) return false;
  for (std::size_t i = 0; i < left.size(); ++i) {
    if (fold_case(static_cast<unsigned char>(left[i])) !=
        fold_case(static_cast<unsigned char>(right[i])))
      return false;
  }
  return true;
}

}  // namespace

bool name_choice::offer(std::string_view entry) {
  if (exact_ || !equal_folded(entry, name_)) return exact_;
  if (entry == name_) {
    match_ = long_string(entry);
    exact_ = true;
  } else if (!match_ || entry < match_->view()) {
    match_ = long_string(entry);
  }
  return exact_;
}

}  // namespace dos
