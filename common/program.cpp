#include "program.h"

#include <algorithm>
#include <array>

#include "command_line.h"
#include "error_stop_line.h"
#include "platform_file.h"
#include "text_file.h"

namespace dos {
namespace {

constinit error_status_rule status_rule = nullptr;

void run_stop_sequence() {
  close_file(input_text);
  close_file(output_text);
}

[[noreturn]] void end_process(std::uint16_t status) {
  platform::end_process(static_cast<std::uint8_t>(status & 0xFF));
}

}  // namespace

void start_program(int argc, const char* const* argv, error_status_rule rule) {
  platform::secure_standard_streams();
  platform::report_write_failures_as_errors();
  record_command_line(argc, argv);
  status_rule = rule;
}

void stop_program(std::uint16_t status) {
  run_stop_sequence();
  end_process(status);
}

void error_stop(std::uint16_t error, code_location where) {
  run_stop_sequence();
  std::array<char, error_stop_line::size> line = error_stop_line::format(error, where);
  unsigned char text[error_stop_line::size + 2];
  std::copy(line.begin(), line.end(), text);
  text[error_stop_line::size] = carriage_return;
  text[error_stop_line::size + 1] = line_feed;
  // Nothing is left to report a failure to.
  platform::write_bytes(1, text, sizeof text);
  end_process(status_rule != nullptr ? status_rule(error) : error);
}

void detail::stop_for_io_status(code_location where) { error_stop(io_status, where); }

}  // namespace dos
