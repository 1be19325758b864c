// The limits one program runs under (their meaning is in process.h), apart
// from the runs themselves, so that the start routine (process_start.h) reads
// them without the runner above it.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>

namespace judge {

struct process_limits {
  std::optional<std::chrono::nanoseconds> wall{};
  std::optional<std::chrono::nanoseconds> cpu{};
  std::optional<std::uint64_t> memory_bytes{};
  std::optional<std::uint64_t> file_bytes{};
  std::size_t captured_bytes = 64 * 1024;   // kept of the start of each captured stream
  std::size_t error_tail_bytes = 4 * 1024;  // kept of the end of standard error
};

}  // namespace judge
