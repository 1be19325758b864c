#include "checker_state.h"
#include "program.h"

namespace checker {
namespace {

using namespace dos;

// The employee number of the first roster entry named name, or 0.
std::int16_t look_up(const name_text& name) {
  for (std::int16_t e = 1; e <= roster_size; ++e)
    if (roster[e].name == name.view()) return e;
  return 0;
}

// A count or a total, the rest of its line skipped; a failure names the caller.
std::int16_t read_number_line(text_file& f, step what,
                              code_location where = code_location::current()) {
  std::int16_t count = low_16_bits(read_item(f));
  skip_line(f);
  check({what}, where);
  return count;
}

void write_conflict_line(std::int16_t earlier, std::int16_t current) {
  write_number(output_text, earlier, 0);
  write_char(output_text, ' ', 0);
  write_number(output_text, current, 0);
  write_line_end(output_text);
  check({step::conflict_line, current});
}

// One listed line of the answer: its name and salary, then the lookup, the
// salary test and the conflict test against every earlier listed line.
void judge_listed_line(std::int16_t i) {
  read_name(answer_file, current_name, {step::listed_line, i});
  listed_value = low_16_bits(read_item(answer_file));
  skip_line(answer_file);
  check({step::listed_line, i});
  running_sum = low_16_bits(running_sum + listed_value);

  current_employee = look_up(current_name);
  if (current_employee == 0) reject(cause::unknown_name, i);
  chosen[i] = current_employee;
  if (roster[current_employee].salary != listed_value) reject(cause::wrong_salary, i);

  for (std::int16_t j = 1; j < i; ++j) {
    std::int16_t e = chosen[j];
    if (!allowed[e][current_employee]) {
      verdict = false;
      write_conflict_line(e, current_employee);
    }
  }
  if (!verdict) reject(cause::conflict, i);
}

}  // namespace

void judge_answer() {
  answer_count = read_number_line(answer_file, step::answer_count);
  reference_count = read_number_line(reference_file, step::reference_count);
  verdict = answer_count == reference_count;
  if (!verdict) reject(cause::counts_differ);
  if (answer_count > max_employees) stop_beyond_tables({step::answer_count});

  running_sum = 0;
  for (std::int16_t i = 1; i <= answer_count; ++i) judge_listed_line(i);

  listed_value = read_number_line(answer_file, step::answer_total);
  if (listed_value != running_sum) reject(cause::answer_total);

  for (std::int16_t i = 1; i <= reference_count; ++i) {
    skip_line(reference_file);
    check({step::reference_line, i});
  }
  listed_value = read_number_line(reference_file, step::reference_total);
  if (listed_value != running_sum) reject(cause::reference_total);

  accept();
}

}  // namespace checker
