// Why the checker ends its run where it does.
//
// Every point where the checker decides (a rejection, the acceptance, an
// error stop) goes through the functions below, which then stop the run as
// the checker always has. They are built in two flavours from the same code:
//
// - the checker itself: nothing is noted, and each function is the bare stop
//   or read it wraps, so the program's statuses, output and speed are those
//   of the plain sequence of reads, tests and stops;
// - checker-explain (KORLANE_CHECKER_EXPLAIN defined): just before it stops,
//   it writes one reason line on standard error, naming the cause, the file
//   and the line being read, and the values that were compared. The line is
//   counted only then, from the reading position the decision left (or the
//   end of the last number read), by reading the file again up to it, so
//   that the reading itself counts nothing; lines end at a CR, as the layer
//   reads them.
//
// The reason line, for the judging harness only, is defined in reason_line.h,
// which the harness reads it back with.
#pragma once

#include <cstdint>

#include "code_location.h"
#include "io_status.h"
#include "program.h"
#include "text_file.h"
#include "verdict_status.h"

namespace checker {

#ifdef KORLANE_CHECKER_EXPLAIN
inline constexpr bool explaining = true;
#else
inline constexpr bool explaining = false;
#endif

// What a statement reads; each step reads one file.
enum class step : std::uint8_t {
  open_problem_input,
  open_answer,
  open_reference,
  budget,  // the problem input's first line
  roster_size,
  roster_line,  // item: the employee number
  pair,         // a conflict pair line
  answer_count,
  listed_line,  // item: the listed line's number in the answer
  answer_total,
  reference_count,
  reference_line,  // item: the line's number after the reference's count
  reference_total,
  conflict_line,  // written to standard output
};

struct reading {
  step what;
  std::int16_t item = 0;
};

// The rejections, one for each test that can fail.
enum class cause : std::uint8_t {
  counts_differ,
  unknown_name,
  wrong_salary,
  conflict,
  answer_total,
  reference_total,
};

// The recorder, reasons.cpp: only checker-explain has it, and only it calls it.
namespace detail {

void note_item_end(dos::text_file& f);
void explain_error_stop(std::uint16_t error, reading where);
void explain_rejection(cause why, std::int16_t item);
void explain_incomplete_line(dos::text_file& f, reading where, bool space_seen);
void explain_acceptance();

}  // namespace detail

// A number, read as read_number does; its end is noted for the line number
// of a later reason.
inline std::int32_t read_item(dos::text_file& f) {
  std::int32_t value = dos::read_number(f);
  if constexpr (explaining) detail::note_item_end(f);
  return value;
}

// Closes a statement with check_io; where names what the statement read, for
// the reason of an error stop.
inline void check(reading where, dos::code_location location = dos::code_location::current()) {
  if constexpr (explaining) {
    if (dos::io_status != 0) detail::explain_error_stop(dos::io_status, where);
  }
  dos::check_io(location);
}

// An error stop for input beyond the checker's fixed tables.
[[noreturn]] inline void stop_beyond_tables(
    reading where, dos::code_location location = dos::code_location::current()) {
  if constexpr (explaining) detail::explain_error_stop(dos::error_range, where);
  dos::error_stop(dos::error_range, location);
}

// Ends the run as rejected. item is the listed line the test failed on.
[[noreturn]] inline void reject(cause why, std::int16_t item = 0) {
  if constexpr (explaining) detail::explain_rejection(why, item);
  dos::stop_program(rejected);
}

// Ends the run as rejected: the name reader met a line end on f before a
// space with more text behind it.
[[noreturn]] inline void reject_incomplete_line(dos::text_file& f, reading where, bool space_seen) {
  if constexpr (explaining) detail::explain_incomplete_line(f, where, space_seen);
  dos::stop_program(rejected);
}

// Ends the run as accepted.
[[noreturn]] inline void accept() {
  if constexpr (explaining) detail::explain_acceptance();
  dos::stop_program(accepted);
}

}  // namespace checker
