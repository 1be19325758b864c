#include "program.h"
#include "solver_state.h"
#include "text_file.h"

namespace solver {
namespace {

using namespace dos;

// Input beyond the fixed tables ends the run while loading, before
// "korlane.out" is created, so an existing output file stays untouched.
[[noreturn]] void beyond_tables(code_location where = code_location::current()) {
  error_stop(error_range, where);
}

// One roster line: the name part byte by byte up to its space, then the
// salary. Bytes past the row's 100 cells are read and dropped; only the first
// 50 reach the name anyway.
void read_roster_line(std::int32_t employee) {
  auto& row = characters[employee];
  std::int32_t position = 1;
  bounded_string<1> cell = read_string<1>(input_text);
  finish_statement(input_text);
  check_io();
  row[1] = cell;
  while (!(cell == " ")) {
    // A name part that meets its line end would never find its space.
    if (cell.empty()) beyond_tables();
    position = guarded_add(position, 1);
    cell = read_string<1>(input_text);
    finish_statement(input_text);
    check_io();
    if (position <= cells_per_row) row[position] = cell;
  }
  std::int32_t name_end = std::min<std::int32_t>(guarded_add(position, -1), cells_per_row);
#if defined(KORLANE_MUTANT_NAMES_CUT_AT_15)
  name_end = std::min<std::int32_t>(name_end, 15);
#endif
  for (std::int32_t m = 1; m <= name_end; ++m) names[employee].append(row[m]);

  salaries[employee] = static_cast<std::int16_t>(read_number(input_text));
  skip_line(input_text);
  check_io();
}

void read_pair_row(std::int32_t row) {
  pairs[row][1] = static_cast<std::uint8_t>(read_number(input_text));
  pairs[row][2] = static_cast<std::uint8_t>(read_number(input_text));
  skip_line(input_text);
  check_io();
}

bool is_employee(std::int32_t number) { return number >= 1 && number <= roster_size; }

// Whether some employee stands more than 100 times in the stored pair rows,
// which would give it more neighbour cells than its row holds.
bool neighbour_row_overflows() {
  table<std::int32_t, 255> standing{};
  for (std::int32_t r = 1; r <= pair_row_count; ++r) {
    ++standing[pairs[r][1]];
    ++standing[pairs[r][2]];
  }
  for (std::int32_t i = 1; i <= roster_size; ++i)
    if (standing[i] > cells_per_row) return true;
  return false;
}

// Builds the neighbour and degree tables in one pass over the pair rows, the
// terminating row included. Row i receives, in row order, the second number
// of each pair row whose first is i and then the first of each whose second
// is i: the order of scanning every row once for each employee.
void build_neighbours_and_degrees() {
  table<std::int32_t, max_employees> next_cell;
  next_cell.fill(1);
  auto add_neighbour = [&next_cell](std::int32_t employee, std::uint8_t neighbour) {
    neighbours[employee][next_cell[employee]] = neighbour;
    next_cell[employee] = guarded_add(next_cell[employee], 1);
    degrees[employee] = guarded_add16(degrees[employee], 1);
  };
  for (std::int32_t r = 1; r <= pair_row_count; ++r) {
    if (is_employee(pairs[r][1])) add_neighbour(pairs[r][1], pairs[r][2]);
    if (is_employee(pairs[r][2])) add_neighbour(pairs[r][2], pairs[r][1]);
  }
}

}  // namespace

void load_problem() {
  bind_name(input_text, "korlane.in");
  open_read(input_text);
  check_io();

  budget = read_number(input_text);
  skip_line(input_text);
  check_io();
  roster_size = read_number(input_text);
  skip_line(input_text);
  check_io();
  if (roster_size > max_employees) beyond_tables();

  for (std::int32_t i = 1; i <= roster_size; ++i) read_roster_line(i);

  // The terminating row is stored and counted among the 100 rows.
  std::int32_t row = 1;
  read_pair_row(row);
  while (pairs[row][1] != 0) {
    if (row == max_pair_rows) beyond_tables();
    row = guarded_add(row, 1);
    read_pair_row(row);
  }
  pair_row_count = row;
  if (neighbour_row_overflows()) beyond_tables();

  close_file(input_text);
  check_io();

  bind_name(output_text, "korlane.out");
  open_write(output_text);
  check_io();

  build_neighbours_and_degrees();
}

std::int32_t guarded_add(std::int32_t left, std::int32_t right, code_location where) {
  std::int32_t sum;
  if (__builtin_add_overflow(left, right, &sum)) error_stop(error_overflow, where);
  return sum;
}

std::int16_t guarded_add16(std::int16_t left, std::int16_t right, code_location where) {
  std::int16_t sum;
  if (__builtin_add_overflow(left, right, &sum)) error_stop(error_overflow, where);
  return sum;
}

}  // namespace solver
