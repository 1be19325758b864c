#include "number_token.h"
#include "text_file.h"

namespace dos {
namespace {

using detail::advance;
using detail::peek_byte;
using detail::ready_to_read;

constexpr int end_of_file = -1;

}  // namespace

bool detail::refuse_to_read(text_file& f) {
  if (io_status == 0 && f.mode != file_mode::reading) io_status = error_file_not_open;
  return false;
}

std::int32_t read_number(text_file& f) {
  if (!ready_to_read(f)) return 0;

  // Skip blanks; a 26 stays in front.
  int byte = peek_byte(f);
  while (is_blank(byte) && byte != end_of_data) {
    advance(f);
    byte = peek_byte(f);
  }

  // Collect the token: bytes 33 to 255, at most 32 of them.
  bounded_string<token_limit> token;
  while (byte != end_of_file && !is_blank(byte) && !token.full()) {
    token.push_back(static_cast<char>(byte));
    advance(f);
    byte = peek_byte(f);
  }
  // A read failure while collecting leaves its number; the token counts for nothing.
  if (token.empty() || io_status != 0) return 0;

  std::optional<std::int32_t> value = parse_number_token(token);
  if (!value) {
    io_status = error_invalid_number;
    return 0;
  }
  return *value;
}

void skip_line(text_file& f) {
  if (!ready_to_read(f)) return;
  for (int byte = peek_byte(f); byte != end_of_file && byte != end_of_data; byte = peek_byte(f)) {
    advance(f);
    if (byte == carriage_return) {
      if (peek_byte(f) == line_feed) advance(f);
      return;
    }
  }
}

}  // namespace dos
