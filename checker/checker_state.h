// The checker's state: fixed-size globals, indexed from 1, zero at start.
// Every number read is kept as its low 16 bits, a signed 16-bit value.
#pragma once

#include <cstdint>

#include "bounded_string.h"
#include "reasons.h"
#include "table.h"
#include "text_file.h"

namespace checker {

inline constexpr int max_employees = 100;
inline constexpr int name_length = 15;

using dos::table;

using name_text = dos::bounded_string<name_length>;

struct roster_entry {
  name_text name;  // never holds a space
  std::int16_t salary;
};

// The three files, opened in this order and never closed by the checker.
inline dos::text_file problem_input;
inline dos::text_file answer_file;
inline dos::text_file reference_file;

// Loading.
inline std::int16_t budget;  // read only to pass the first line
inline std::int16_t roster_size;
inline table<roster_entry, max_employees> roster;
// allowed[a][b] is false when a and b form a conflict pair.
inline table<table<bool, max_employees>, max_employees> allowed;

// Judging.
inline table<std::int16_t, max_employees> chosen;  // 0: empty
inline bool verdict;  // true while the answer is acceptable
inline std::int16_t answer_count;
inline std::int16_t reference_count;
inline name_text current_name;
inline std::int16_t listed_value;  // a listed salary, later each total
inline std::int16_t current_employee;
inline std::int16_t running_sum;  // wraps modulo 65536

// The low 16 bits of a number read, as a signed 16-bit value.
inline std::int16_t low_16_bits(std::int32_t value) { return static_cast<std::int16_t>(value); }

// Opens the three files, prepares the tables and reads the problem input to
// its end.
void load_problem();

// Reads one name into name: every byte up to the first space, its first 15
// kept. Returns just after a space that has more text behind it on its line;
// ends the run as rejected when a line end comes first. where names the line
// being read: a roster line or a listed line.
void read_name(dos::text_file& f, name_text& name, reading where);

// Judges the answer against the roster and the reference, and ends the run
// with the verdict.
[[noreturn]] void judge_answer();

}  // namespace checker
