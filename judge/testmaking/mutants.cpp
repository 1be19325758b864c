#include "mutants.h"

#include "program_paths.h"

namespace judge {
namespace {

constexpr mutant catalogue[] = {
    {"earlier-of-equal-degrees", "chooses the earlier of employees of equal degree, not the later", ""},
    {"degrees-recomputed",
     "counts each degree again at every step, among the neighbours still eligible and not chosen",
     ""},
    {"budget-inclusive", "lists a name while the running total is at most the budget, not below it",
     ""},
    {"pairs-ignored", "ignores the conflict pairs: nobody is made ineligible", ""},
    {"roster-order", "lists the chosen employees in roster order, not cheapest first", ""},
    {"unsigned-salaries", "compares salaries as unsigned 16-bit numbers: negative ones come last",
     ""},
    {"names-cut-at-15", "keeps only the first 15 bytes of each name and lists them so",
     "the checker compares names on their first 15 bytes, and a roster's names differ there"},
};

}  // namespace

std::span<const mutant> mutants() { return catalogue; }

std::filesystem::path mutant_path(const mutant& wrong) {
  return program_path("solver", "solver-mutant-" + std::string(wrong.name));
}

}  // namespace judge
