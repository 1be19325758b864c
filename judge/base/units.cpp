/*
 * Formats sizes and times for messages. Sizes take the largest unit that divides them exactly, so
 * none is rounded: 1572864 bytes give "1536 KiB", not "1.5 MiB".
 */
#include "units.h"

#include <cstdio>

namespace judge {

std::string size_text(std::uint64_t bytes) {
  if (bytes >= mebibyte && bytes % mebibyte == 0) return std::to_string(bytes / mebibyte) + " MiB";
  if (bytes >= 1024 && bytes % 1024 == 0) return std::to_string(bytes / 1024) + " KiB";
  return std::to_string(bytes) + (bytes == 1 ? " byte" : " bytes");
}

std::string seconds_text(double seconds) {
  char text[32];
  std::snprintf(text, sizeof text, "%g s", seconds);
  return text;
}

// The format must take exactly one double; text beyond 31 characters is cut.
std::string seconds_shown(double seconds, const char* format) {
  char text[32];
  std::snprintf(text, sizeof text, format, seconds);
  return text;
}

}  // namespace judge
