/*
 * Draws a problem, has the solver answer it and stores the pair as two files. make_test loops over
 * generate_problem and reference_for, and its draws share one random stream, so a seed fixes the
 * whole sequence of them. Families fitted to the listing pass through reference_for twice, with
 * listed_salaries feeding fit_budget in between. Writing is separate: check_test_write and
 * write_test both rest on existing_file, which accepts equal bytes and refuses different ones.
 */
#include "test_maker.h"

#include <fcntl.h>
#include <unistd.h>

#include <limits>
#include <optional>
#include <vector>

#include "number_token.h"
#include "reference.h"
#include "shrinker.h"
#include "test_set.h"

namespace judge {
namespace {

constexpr int most_draws = 20;

// The salaries of a reference's listed lines, in order: the token after
// each line's first space.
std::vector<std::int32_t> listed_salaries(const std::string& reference) {
  std::vector<std::int32_t> salaries;
  // The search starts at the first CR LF, which skips the count line. "2", "Ann 100", "Bob 250",
  // "350", each ended by CR LF, give 100 and 250; the total has no space and adds nothing.
  std::size_t line_start = reference.find("\r\n");
  while (line_start != std::string::npos) {
    line_start += 2;
    std::size_t line_end = reference.find("\r\n", line_start);
    if (line_end == std::string::npos) break;
    std::size_t space = reference.find(' ', line_start);
    // find runs on past the line end, so a space beyond it belongs to a later line and must not
    // count here.
    if (space != std::string::npos && space < line_end) {
      std::optional<std::int32_t> salary =
          dos::parse_number_token(std::string_view(reference).substr(space + 1, line_end - space - 1));
      if (salary) salaries.push_back(*salary);
    }
    line_start = line_end;
  }
  return salaries;
}

}  // namespace

expected<made_test> reference_for(const roster_problem& problem,
                                  const std::filesystem::path& solver,
                                  const std::filesystem::path& directory) {
  made_test made;
  made.problem = problem;
  made.input = render(problem);
  // Checked before the solver is started, so malformed input costs no run.
  if (!lint_clean(problem))
    return failure{failure_kind::malformed, {}, "the problem input is not lint-clean"};
  expected<std::string> reference = make_reference(solver, made.input, directory);
  if (!reference) return reference.error();
  made.reference = std::move(*reference);
  return made;
}

expected<made_test> make_test(const test_family& family, std::uint64_t seed, int most_employees,
                              const std::filesystem::path& solver,
                              const std::filesystem::path& directory) {
  seeded_random random(seed);
  failure last;
  for (int draw = 0; draw < most_draws; ++draw) {
    roster_problem problem = generate_problem(family, random, most_employees);
    if (family.budget_from_listing) {
      // With the largest budget the listing is not cut short by money, which is what fit_budget
      // needs to pick a stopping point.
      problem.budget.value = std::numeric_limits<std::int32_t>::max();
      expected<made_test> unfitted = reference_for(problem, solver, directory);
      if (!unfitted) {
        last = unfitted.error();
        continue;
      }
      std::vector<std::int32_t> salaries = listed_salaries(unfitted->reference);
      // With one name listed no next name is left for the budget to stop.
      if (salaries.size() < 2) continue;
      fit_budget(problem, salaries, random);
    }
    // The fitted budget changes both the input bytes and the answer, so the unfitted reference
    // cannot be reused.
    expected<made_test> made = reference_for(problem, solver, directory);
    if (made) return made;
    last = made.error();
  }
  return failure{last.kind, {},
                 "no valid test in " + std::to_string(most_draws) + " draws: " + last.message};
}

namespace {

expected<void> write_new_file(const std::filesystem::path& path, const std::string& bytes) {
  // O_EXCL makes the open fail if anything has appeared at path since existing_file looked, so no
  // file is overwritten.
  int out = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
  bool written = out >= 0 && ::write(out, bytes.data(), bytes.size()) ==
                                 static_cast<ssize_t>(bytes.size());
  // close stands first in the condition so that it runs even after a failed write; its own failure
  // counts as well.
  if (out >= 0) written = ::close(out) == 0 && written;
  if (!written) return failure{failure_kind::unwritable, path, "cannot be written"};
  return {};
}

// Whether path exists; a failure when it may not stay as it is: it holds
// other bytes than bytes, or cannot be read.
expected<bool> existing_file(const std::filesystem::path& path, const std::string& bytes) {
  std::error_code code;
  // symlink_status does not follow links, so a dangling link counts as existing instead of as a
  // free name.
  if (!std::filesystem::exists(std::filesystem::symlink_status(path, code))) return false;
  expected<std::string> existing = read_test_file(path);
  if (!existing) return existing.error();
  if (*existing != bytes) return failure{failure_kind::unwritable, path, "exists and holds other bytes"};
  return true;
}

}  // namespace

expected<void> check_test_write(const std::filesystem::path& directory, const std::string& stem,
                                const std::string& input, const std::string& reference) {
  for (const auto& [extension, bytes] : {std::pair{".in", &input}, std::pair{".ans", &reference}}) {
    // !exists tests for a failure, not for the bool inside: an absent file and an equal one both
    // pass.
    if (expected<bool> exists = existing_file(directory / (stem + extension), *bytes); !exists)
      return exists.error();
  }
  return {};
}

// Handles ".in" completely before looking at ".ans", so a conflict in the second surfaces after
// the first is written. Calling check_test_write beforehand looks at both first.
expected<bool> write_test(const std::filesystem::path& directory, const std::string& stem,
                          const std::string& input, const std::string& reference) {
  bool unchanged = true;
  for (const auto& [extension, bytes] : {std::pair{".in", &input}, std::pair{".ans", &reference}}) {
    std::filesystem::path path = directory / (stem + extension);
    expected<bool> exists = existing_file(path, *bytes);
    if (!exists) return exists.error();
    if (*exists) continue;
    unchanged = false;
    if (expected<void> written = write_new_file(path, *bytes); !written) return written.error();
  }
  return unchanged;
}

}  // namespace judge
