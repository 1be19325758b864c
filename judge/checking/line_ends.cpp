/*
 * Puts a CR before each LF not already behind one, carrying the last byte's state between calls so
 * pieces may split a CR LF.
 */
#include "line_ends.h"

namespace judge {

std::string line_end_converter::convert(std::string_view piece) {
  if (mode_ == line_ends::as_written) return std::string(piece);
  std::string converted;
  converted.reserve(piece.size() + piece.size() / 8);
  for (char byte : piece) {
    if (byte == '\n' && !after_cr_) converted += '\r';
    converted += byte;
    after_cr_ = byte == '\r';
  }
  return converted;
}

}  // namespace judge
