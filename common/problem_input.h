// The task's limits: what a valid problem input and a valid answer hold, as
// both programs read them. The programs size their own tables for these; the
// tools that check, make or shrink test data take the limits from here.
#pragma once

#include <cstddef>
#include <cstdint>

namespace dos::task {

// Employees in a roster: 1 to roster_size_limit.
inline constexpr int roster_size_limit = 100;

// Conflict pair lines before the terminating line "0 0".
inline constexpr int pair_lines_limit = 99;

// The bytes of a name that the checker compares; the names of one roster
// differ within them, since answers name employees by name.
inline constexpr std::size_t name_bytes_compared = 15;

// Listed lines of an answer: its count is 0 to listed_lines_limit.
inline constexpr int listed_lines_limit = 100;

// Salaries are signed 16-bit numbers.
inline constexpr std::int32_t salary_min = INT16_MIN;
inline constexpr std::int32_t salary_max = INT16_MAX;

}  // namespace dos::task
