// Starting and stopping a program.
//
// Both stops run the stop sequence first: close input_text, then
// output_text, so that every byte still waiting for output_text reaches its
// file; failures of these closes are ignored. error_stop then writes the error
// stop line (error_stop_line.h) and CR LF straight to the process's standard
// output, never through output_text. The exit status is the low 8 bits of
// the number.
#pragma once

#include <cstdint>
#include "code_location.h"

namespace dos {

// The exit status an error stop gives for an error number. By default the
// number itself; a program whose statuses carry a verdict may move a number
// that would read as one.
using error_status_rule = std::uint8_t (*)(std::uint16_t error);

// The first step of every program: keeps the command line for
// command_argument, makes sure the standard streams are open, lets failed
// writes to a closed pipe or past the file size limit come back as error
// numbers instead of signals, and sets the rule for the exit status of an
// error stop.
void start_program(int argc, const char* const* argv, error_status_rule rule = nullptr);

// Runs the stop sequence and ends the process with status.
[[noreturn]] void stop_program(std::uint16_t status);

// Runs the stop sequence, writes the error stop line for error and the
// location where, and ends the process with the status the program's rule
// gives for error (by default error itself).
[[noreturn]] void error_stop(std::uint16_t error,
                             code_location where = code_location::current());

}  // namespace dos
