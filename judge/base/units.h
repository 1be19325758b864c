// The units of judge's limits as messages show them.
#pragma once

#include <cstdint>
#include <string>

namespace judge {

constexpr std::uint64_t mebibyte = 1024 * 1024;

// A size for a message: "64 MiB", "512 KiB" or "100 bytes", exact.
std::string size_text(std::uint64_t bytes);

// A time for a message: "2 s", "0.25 s".
std::string seconds_text(double seconds);

// Seconds as the printf format shows them, for a table or an option's
// value: "%.2f" gives "1.50".
std::string seconds_shown(double seconds, const char* format);

}  // namespace judge
