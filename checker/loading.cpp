#include "checker_state.h"
#include "command_line.h"
#include "program.h"

namespace checker {
namespace {

using namespace dos;

// The failing check is named by the caller's line, one for each file.
void open_file(text_file& f, std::string_view name, step opening,
               code_location where = code_location::current()) {
  bind_name(f, name);
  open_read(f);
  check({opening}, where);
}

bool is_employee_number(std::int16_t number) { return number >= 1 && number <= max_employees; }

void read_roster_line(std::int16_t employee) {
  read_name(problem_input, roster[employee].name, {step::roster_line, employee});
  roster[employee].salary = low_16_bits(read_item(problem_input));
  skip_line(problem_input);
  check({step::roster_line, employee});
}

// Reads pair lines up to the end of the file. The terminating "0 0", and the
// (0, 0) that trailing blanks give, are pairs like any other; a pair with a
// number outside the matrix forbids nothing.
void read_pairs() {
  for (;;) {
    bool ended = at_file_end(problem_input);
    check({step::pair});
    if (ended) return;
    std::int16_t a = low_16_bits(read_number(problem_input));
    std::int16_t b = low_16_bits(read_number(problem_input));
    skip_line(problem_input);
    check({step::pair});
    if (is_employee_number(a) && is_employee_number(b)) {
      allowed[a][b] = false;
      allowed[b][a] = false;
    }
  }
}

}  // namespace

void load_problem() {
  open_file(problem_input, "KORLANE.IN", step::open_problem_input);
  open_file(answer_file, "KORLANE.OUT", step::open_answer);
  // With no argument this is "KORLANE.OUT": the answer is its own reference.
  open_file(reference_file, join("KORLANE", command_argument(1), ".OUT"), step::open_reference);

  for (int row = 1; row <= max_employees; ++row)
    for (int column = 1; column <= max_employees; ++column) allowed[row][column] = true;
  for (int i = 1; i <= max_employees; ++i) chosen[i] = 0;
  verdict = true;

  budget = low_16_bits(read_item(problem_input));
  skip_line(problem_input);
  check({step::budget});
  roster_size = low_16_bits(read_item(problem_input));
  skip_line(problem_input);
  check({step::roster_size});
  if (roster_size > max_employees) stop_beyond_tables({step::roster_size});

  for (std::int16_t i = 1; i <= roster_size; ++i) read_roster_line(i);
  read_pairs();
}

void read_name(text_file& f, name_text& name, reading where) {
  name.clear();
  unsigned char c = read_char(f);
  finish_statement(f);
  check(where);
  // The line-end test looks at the byte behind c, so a CR read as c (an empty
  // line) becomes a name byte, and a space directly before the line end does
  // not end the name.
  for (;;) {
    bool line_ended = at_line_end(f);
    check(where);
    if (line_ended || c == ' ') break;
    name.push_back(static_cast<char>(c));  // dropped once 15 bytes are held
    c = read_char(f);
    finish_statement(f);
    check(where);
  }
  bool line_ended = at_line_end(f);
  check(where);
  if (line_ended) reject_incomplete_line(f, where, c == ' ');
}

}  // namespace checker
