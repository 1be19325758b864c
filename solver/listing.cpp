#include "solver_state.h"
#include "text_file.h"

namespace solver {
namespace {

using namespace dos;

// Sets found_employee to the employee of least salary entry, the earlier of
// equals. It does not look at the eligible flags.
void cheapest_search() {
  std::int16_t least = salaries[1];
  found_employee = 1;
  for (std::int32_t e = 1; e <= roster_size; ++e) {
#if defined(KORLANE_MUTANT_UNSIGNED_SALARIES)
    if (static_cast<std::uint16_t>(salaries[e]) < static_cast<std::uint16_t>(least)) {
#else
    if (salaries[e] < least) {
#endif
      least = salaries[e];
      found_employee = e;
    }
  }
}

}  // namespace

void list_cheapest_first() {
  std::int32_t running_total = 0;
  for (std::int32_t step = 1; step <= roster_size; ++step) {
#if defined(KORLANE_MUTANT_ROSTER_ORDER)
    found_employee = step;
    (void)cheapest_search;
#else
    cheapest_search();
#endif
    const std::int32_t found = found_employee;
    // The test comes before the addition, so the last name may take the
    // total to the budget or past it.
#if defined(KORLANE_MUTANT_BUDGET_INCLUSIVE)
    if (eligible[found] == 1 && running_total <= budget) {
#else
    if (eligible[found] == 1 && running_total < budget) {
#endif
      write_string(output_text, names[found], 0);
      write_line_end(output_text);
      check_io();
      running_total = guarded_add(running_total, salaries[found]);
    }
    salaries[found] = salary_marker;
  }

  write_number(output_text, running_total, 0);
  write_line_end(output_text);
  check_io();
  close_file(output_text);
  check_io();
}

}  // namespace solver
