// The verdicts a problem's submissions are expected to get, by the rules of
// the problem package format, which every judging system that reads a
// package checks them by.
//
// A submission's expectation is over all of its tests: every test's verdict
// must be permitted, and when a required set is given, at least one test's
// verdict must be in it. The folders of submissions/ expect by default:
//
//   accepted             permitted AC
//   wrong_answer         permitted AC, WA; required WA
//   time_limit_exceeded  permitted AC, TLE; required TLE
//   run_time_error       permitted AC, RTE; required RTE
//   rejected             required WA, TLE, RTE (some test is not AC)
//   brute_force          permitted AC, TLE, RTE; required TLE, RTE
//
// submissions/submissions.yaml, when there is one, maps patterns to
// expectations: "accepted", "wrong_answer/greedy.py", "*/slow*",
// "extra/ac.{py,cpp}". A pattern names a submission's path below
// submissions/ or a folder above it; "*" matches within one name, {a,b} one
// of its alternatives. Of each pattern's mapping, `permitted`, `required`
// and `use_for_time_limit` (false, lower or upper) are read; an entry whose
// pattern is a default folder replaces that folder's default. Every pattern
// that matches a submission applies. Keys for single tests ("sample",
// "secret/...") and the other keys of the format (language, entrypoint,
// authors, model_solution, message, score) are not checked: a warning says
// which.
//
// judge's verdicts count as the format's four: PE as WA (the systems reject
// an unreadable answer as a wrong one), MLE as RTE. JE and a submission that
// does not compile meet no expectation.
//
// A submission's use for the time limit: `use_for_time_limit` where a
// pattern gives it; otherwise lower when TLE is not permitted (its slowest
// test sets the limit from below), upper when TLE alone is required (the
// limit must stay below its time), none otherwise.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "failure.h"
#include "verdict.h"

namespace judge {

// The format's verdicts, as bits of a set.
enum package_verdict : unsigned { package_ac = 1, package_wa = 2, package_tle = 4, package_rte = 8 };
constexpr unsigned every_package_verdict = package_ac | package_wa | package_tle | package_rte;

// The format's verdict for one of judge's; none for JE.
std::optional<package_verdict> package_verdict_of(verdict result);

// A set as the format writes it: "AC, WA".
std::string verdict_set_text(unsigned verdicts);

enum class time_limit_use { none, lower, upper };

struct expectation {
  std::string pattern;
  unsigned permitted = every_package_verdict;
  unsigned required = every_package_verdict;  // every verdict: nothing is required
  std::optional<time_limit_use> use;          // as given; none: derived
  int line = 0;                               // in submissions.yaml; 0 for a default
};

struct expectation_table {
  std::vector<expectation> rules;
  std::vector<std::string> warnings;
};

// The default folders' expectations, replaced or added to by
// submissions_folder/submissions.yaml where it exists; a failure when it
// cannot be read or is not as described.
expected<expectation_table> read_expectations(const std::filesystem::path& submissions_folder);

// Whether pattern names path ("accepted" names "accepted/greedy.py").
bool pattern_matches(std::string_view pattern, std::string_view path);

// The rules of table that apply to the submission at path.
std::vector<const expectation*> rules_for(const expectation_table& table, std::string_view path);

// One test's verdict; none when the submission did not run (no compile).
struct test_verdict {
  std::string test;
  std::optional<verdict> result;
};

struct expectation_check {
  bool met = false;
  std::string reason;  // why not, naming the test and the rule; empty when met
  time_limit_use use = time_limit_use::none;
};

// Checks the verdicts of every test of a submission against its rules.
expectation_check check_expectations(const std::vector<const expectation*>& rules,
                                     const std::vector<test_verdict>& verdicts);

}  // namespace judge
