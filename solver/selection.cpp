#include "solver_state.h"
#include "text_file.h"

namespace solver {
namespace {

using namespace dos;

#if defined(KORLANE_MUTANT_DEGREES_RECOMPUTED)
// A wrong solution judge strength measures: the degree counts only the
// neighbours still eligible and not yet chosen, recomputed at every step.
std::int32_t degree_of(std::int32_t employee) {
  if (degrees[employee] == degree_marker) return degree_marker;
  std::int32_t remaining = 0;
  for (std::int32_t c = 1; c <= roster_size; ++c) {
    std::uint8_t neighbour = neighbours[employee][c];
    if (neighbour >= 1 && neighbour <= max_employees && eligible[neighbour] == 1 &&
        degrees[neighbour] != degree_marker)
      ++remaining;
  }
  return remaining;
}
#else
std::int32_t degree_of(std::int32_t employee) { return degrees[employee]; }
#endif

// Sets chosen_employee to the eligible employee of least degree, the later of
// equals. With nobody eligible it keeps the previous find.
void least_degree_search() {
  bool found = false;
  for (std::int32_t i = 1; i <= roster_size; ++i) {
    if (eligible[i] != 1) continue;
#if defined(KORLANE_MUTANT_EARLIER_OF_EQUAL_DEGREES)
    if (!found || degree_of(i) < degree_of(chosen_employee)) chosen_employee = i;
#else
    if (!found || degree_of(i) <= degree_of(chosen_employee)) chosen_employee = i;
#endif
    found = true;
  }
}

void selection_step() {
  least_degree_search();
  const std::int32_t chosen = chosen_employee;
  degrees[chosen] = degree_marker;
  // The first roster-size cells of the row, not the chosen one's degree. A
  // cell naming 0 or a number above the flag table clears nothing.
  for (std::int32_t c = 1; c <= roster_size; ++c) {
    std::uint8_t neighbour = neighbours[chosen][c];
#if !defined(KORLANE_MUTANT_PAIRS_IGNORED)
    if (neighbour >= 1 && neighbour <= max_employees) eligible[neighbour] = 0;
#else
    (void)neighbour;
#endif
  }
}

}  // namespace

void select_employees() {
  eligible.fill(1);
  // An empty roster runs no step; counting down from it would wrap through
  // the whole 32-bit range.
  if (roster_size >= 1) {
    for (std::uint32_t steps = static_cast<std::uint32_t>(roster_size); steps != 1; --steps)
      selection_step();
  }

  std::int32_t chosen_set_size = 0;
  for (std::int32_t i = 1; i <= roster_size; ++i)
    if (eligible[i] == 1) chosen_set_size = guarded_add(chosen_set_size, 1);

  write_number(output_text, chosen_set_size, 0);
  write_line_end(output_text);
  check_io();
}

}  // namespace solver
