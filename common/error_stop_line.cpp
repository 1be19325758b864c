#include "error_stop_line.h"

namespace dos::error_stop_line {
namespace {

constexpr std::string_view lead = "Runtime error ";
constexpr std::string_view at = " at ";
constexpr char hex_digits[] = "0123456789ABCDEF";

char* put_hex(char* out, std::uint16_t value) {
  for (int shift = 12; shift >= 0; shift -= 4) *out++ = hex_digits[(value >> shift) & 0xF];
  return out;
}

char* put_text(char* out, std::string_view text) {
  for (char byte : text) *out++ = byte;
  return out;
}

// Takes count digits of base from the front of text.
std::optional<std::uint16_t> take_digits(std::string_view& text, std::size_t count,
                                         unsigned base) {
  if (text.size() < count) return std::nullopt;
  unsigned value = 0;
  for (char byte : text.substr(0, count)) {
    unsigned digit;
    if (byte >= '0' && byte <= '9') {
      digit = static_cast<unsigned>(byte - '0');
    } else if (base == 16 && byte >= 'A' && byte <= 'F') {
      digit = static_cast<unsigned>(byte - 'A' + 10);
    } else {
      return std::nullopt;
    }
    value = value * base + digit;
  }
  text.remove_prefix(count);
  return static_cast<std::uint16_t>(value);
}

bool take_text(std::string_view& text, std::string_view expected) {
  if (text.substr(0, expected.size()) != expected) return false;
  text.remove_prefix(expected.size());
  return true;
}

}  // namespace

std::uint16_t file_code(std::string_view path) {
  std::string_view base = path.substr(path.find_last_of('/') + 1);
  std::uint32_t hash = 2166136261u;
  for (char byte : base) {
    hash ^= static_cast<unsigned char>(byte);
    hash *= 16777619u;
  }
  return static_cast<std::uint16_t>(hash ^ (hash >> 16));
}

std::array<char, size> format(std::uint16_t error, code_location where) {
  std::array<char, size> line;
  char* out = put_text(line.data(), lead);
  std::uint16_t three_digits = error % 1000;
  *out++ = static_cast<char>('0' + three_digits / 100);
  *out++ = static_cast<char>('0' + three_digits / 10 % 10);
  *out++ = static_cast<char>('0' + three_digits % 10);
  out = put_text(out, at);
  out = put_hex(out, file_code(where.file));
  *out++ = ':';
  out = put_hex(out, static_cast<std::uint16_t>(where.line));
  *out = '.';
  return line;
}

std::optional<fields> parse(std::string_view line) {
  if (line.size() != size || !take_text(line, lead)) return std::nullopt;
  std::optional<std::uint16_t> error = take_digits(line, 3, 10);
  if (!error || !take_text(line, at)) return std::nullopt;
  std::optional<std::uint16_t> code = take_digits(line, 4, 16);
  if (!code || !take_text(line, ":")) return std::nullopt;
  std::optional<std::uint16_t> source_line = take_digits(line, 4, 16);
  if (!source_line || !take_text(line, ".")) return std::nullopt;
  return fields{*error, *code, *source_line};
}

}  // namespace dos::error_stop_line
