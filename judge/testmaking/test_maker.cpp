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
  std::size_t line_start = reference.find("\r\n");
  while (line_start != std::string::npos) {
    line_start += 2;
    std::size_t line_end = reference.find("\r\n", line_start);
    if (line_end == std::string::npos) break;
    std::size_t space = reference.find(' ', line_start);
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

made_test reference_for(const roster_problem& problem, const std::filesystem::path& solver,
                        const std::filesystem::path& directory) {
  made_test made;
  made.problem = problem;
  made.input = render(problem);
  if (!lint_clean(problem)) {
    made.error = "the problem input is not lint-clean";
    return made;
  }
  made_reference reference = make_reference(solver, made.input, directory);
  made.reference = reference.text;
  made.error = reference.error;
  return made;
}

made_test make_test(const test_family& family, std::uint64_t seed, int most_employees,
                    const std::filesystem::path& solver, const std::filesystem::path& directory) {
  seeded_random random(seed);
  made_test made;
  for (int draw = 0; draw < most_draws; ++draw) {
    roster_problem problem = generate_problem(family, random, most_employees);
    if (family.budget_from_listing) {
      problem.budget.value = std::numeric_limits<std::int32_t>::max();
      made = reference_for(problem, solver, directory);
      std::vector<std::int32_t> salaries = listed_salaries(made.reference);
      // With one name listed no next name is left for the budget to stop.
      if (!made.error.empty() || salaries.size() < 2) continue;
      fit_budget(problem, salaries, random);
    }
    made = reference_for(problem, solver, directory);
    if (made.error.empty()) return made;
  }
  made.error = "no valid test in " + std::to_string(most_draws) + " draws: " + made.error;
  return made;
}

namespace {

std::string write_new_file(const std::filesystem::path& path, const std::string& bytes) {
  int out = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
  bool written = out >= 0 && ::write(out, bytes.data(), bytes.size()) ==
                                 static_cast<ssize_t>(bytes.size());
  if (out >= 0) written = ::close(out) == 0 && written;
  return written ? "" : "cannot write " + path.string();
}

// Whether path exists, and if so why it may not stay as it is: it holds
// other bytes than bytes, or cannot be read.
std::string existing_file_conflict(const std::filesystem::path& path, const std::string& bytes,
                                   bool& exists) {
  std::error_code code;
  exists = std::filesystem::exists(std::filesystem::symlink_status(path, code));
  if (!exists) return "";
  expected<std::string> existing = read_test_file(path);
  if (!existing) return describe(existing.error());
  return *existing == bytes ? "" : path.string() + " exists and holds other bytes";
}

}  // namespace

std::string test_write_conflict(const std::filesystem::path& directory, const std::string& stem,
                                const std::string& input, const std::string& reference) {
  bool exists = false;
  std::string conflict = existing_file_conflict(directory / (stem + ".in"), input, exists);
  if (conflict.empty())
    conflict = existing_file_conflict(directory / (stem + ".ans"), reference, exists);
  return conflict;
}

std::string write_test(const std::filesystem::path& directory, const std::string& stem,
                       const std::string& input, const std::string& reference, bool& unchanged) {
  unchanged = true;
  for (const auto& [extension, bytes] :
       {std::pair{".in", &input}, std::pair{".ans", &reference}}) {
    std::filesystem::path path = directory / (stem + extension);
    bool exists = false;
    if (std::string conflict = existing_file_conflict(path, *bytes, exists); !conflict.empty())
      return conflict;
    if (exists) continue;
    unchanged = false;
    if (std::string error = write_new_file(path, *bytes); !error.empty()) return error;
  }
  return "";
}

}  // namespace judge
