/*
 * Turns the submission folders' names and submissions.yaml into rules about verdicts, and checks a
 * submission's verdicts against them. read_expectations starts from built-in rules and replaces or
 * extends them from the file; rules_for picks those whose pattern matches a submission's path;
 * check_expectations demands that every rule permits each verdict and that each rule finds one it
 * requires. Sets of verdicts are bits in an unsigned, so they are joined with | and intersected
 * with &. The rules handed on are pointers into the table, which has to stay alive and unchanged
 * while they are used.
 */
#include "expectations.h"

#include <algorithm>
#include <system_error>

#include "test_set.h"
#include "yaml_subset.h"

namespace judge {
namespace {

struct named_verdict {
  std::string_view name;
  package_verdict bit;
};
// Serves both for reading names and for writing them; its order is the order in which
// verdict_set_text lists a set.
constexpr named_verdict package_verdicts[] = {
    {"AC", package_ac}, {"WA", package_wa}, {"TLE", package_tle}, {"RTE", package_rte}};

const std::vector<expectation>& default_rules() {
  static const std::vector<expectation> rules = {
      {"accepted", package_ac, every_package_verdict, {}, 0},
      {"wrong_answer", package_ac | package_wa, package_wa, {}, 0},
      {"time_limit_exceeded", package_ac | package_tle, package_tle, {}, 0},
      {"run_time_error", package_ac | package_rte, package_rte, {}, 0},
      {"rejected", every_package_verdict, package_wa | package_tle | package_rte, {}, 0},
      {"brute_force", package_ac | package_tle | package_rte, package_tle | package_rte, {}, 0},
  };
  return rules;
}

// submissions.yaml not as described, at line of file.
failure not_described(const std::filesystem::path& file, int line, const std::string& message) {
  return {failure_kind::malformed, file, "line " + std::to_string(line) + ": " + message};
}

// A list of the format's verdict names as a set; the reason it is not one.
expected<unsigned> read_verdicts(const yaml_node& node, const std::filesystem::path& file) {
  // A single name is read as a list of one, so "permitted: AC" means the same as "permitted:
  // [AC]". A mapping leaves items empty and ends in the error for an empty set.
  std::vector<const yaml_node*> items;
  if (node.type == yaml_node::kind::sequence) {
    for (const yaml_node& item : node.items) items.push_back(&item);
  } else if (node.type == yaml_node::kind::scalar) {
    items.push_back(&node);
  }
  unsigned verdicts = 0;
  for (const yaml_node* item : items) {
    bool known = false;
    for (const named_verdict& each : package_verdicts) {
      // Names are compared exactly, so "ac" is refused, and so is a list within the list. A name
      // given twice sets the same bit again and does no harm.
      if (item->type == yaml_node::kind::scalar && item->scalar == each.name) {
        verdicts |= each.bit;
        known = true;
      }
    }
    if (!known) return not_described(file, item->line, "not a verdict of AC, WA, TLE and RTE");
  }
  if (verdicts == 0) return not_described(file, node.line, "an empty set of verdicts");
  return verdicts;
}

// The pattern's alternatives {a,b} expanded into every plain pattern.
std::vector<std::string> expanded(std::string_view pattern) {
  std::size_t open = pattern.find('{');
  std::size_t close = open == std::string_view::npos ? open : pattern.find('}', open);
  // A brace that is never closed is not an error: the pattern is taken literally.
  if (close == std::string_view::npos) return {std::string(pattern)};
  std::vector<std::string> patterns;
  std::string_view choices = pattern.substr(open + 1, close - open - 1);
  std::size_t start = 0;
  // With <= an empty last choice counts too: "{a,}" gives "a" and then the empty string, and "{}"
  // gives one empty choice.
  while (start <= choices.size()) {
    std::size_t comma = std::min(choices.find(',', start), choices.size());
    std::string choice(choices.substr(start, comma - start));
    while (!choice.empty() && choice.front() == ' ') choice.erase(0, 1);
    while (!choice.empty() && choice.back() == ' ') choice.pop_back();
    // The recursion expands the groups after this one, so "{a,b}/x{1,2}.py" becomes a/x1.py,
    // a/x2.py, b/x1.py and b/x2.py.
    for (std::string& rest : expanded(pattern.substr(close + 1)))
      patterns.push_back(std::string(pattern.substr(0, open)) + choice + rest);
    start = comma + 1;
  }
  return patterns;
}

// Whether pattern, with '*' matching any bytes but '/', matches all of text.
bool matches_whole(std::string_view pattern, std::string_view text) {
  if (pattern.empty()) return text.empty();
  if (pattern.front() == '*') {
    for (std::size_t skip = 0; skip <= text.size(); ++skip) {
      if (matches_whole(pattern.substr(1), text.substr(skip))) return true;
      if (skip < text.size() && text[skip] == '/') break;
    }
    return false;
  }
  return !text.empty() && text.front() == pattern.front() &&
         matches_whole(pattern.substr(1), text.substr(1));
}

// use_for_time_limit of file into rule.
expected<void> read_time_limit_use(const yaml_node& setting, const std::filesystem::path& file,
                                   expectation& rule) {
  const std::string& text = setting.scalar;
  if (setting.type != yaml_node::kind::scalar ||
      (text != "false" && text != "lower" && text != "upper" && text != "true"))
    return not_described(file, setting.line, "use_for_time_limit takes false, lower or upper");
  // "true" leaves rule.use as it was; when no rule sets a use, check_expectations derives one from
  // the verdicts.
  if (text != "true")
    rule.use = text == "false" ? time_limit_use::none
               : text == "lower" ? time_limit_use::lower
                                 : time_limit_use::upper;
  return {};
}

// The expectation of pattern in file, read from value into rule; a key that
// is not checked is a warning.
expected<void> read_rule(const std::string& pattern, const yaml_node& value,
                         const std::filesystem::path& file, expectation& rule,
                         std::vector<std::string>& warnings) {
  static const std::vector<std::string_view> unchecked_keys = {
      "language", "entrypoint", "authors", "model_solution", "message", "score"};
  if (value.type != yaml_node::kind::mapping)
    return not_described(file, value.line,
                         "the expectation of \"" + pattern + "\" is not a mapping");
  rule.pattern = pattern;
  rule.line = value.line;
  // Remembered apart from rule.required because keys may come in any order: the permitted set can
  // be copied only after all of them are read.
  bool required_given = false;
  for (const auto& [key, setting] : value.entries) {
    if (key == "permitted" || key == "required") {
      expected<unsigned> verdicts = read_verdicts(setting, file);
      if (!verdicts) return verdicts.error();
      (key == "permitted" ? rule.permitted : rule.required) = *verdicts;
      required_given = required_given || key == "required";
    } else if (key == "use_for_time_limit") {
      if (expected<void> read = read_time_limit_use(setting, file, rule); !read) return read;
    } else if (std::find(unchecked_keys.begin(), unchecked_keys.end(), key) !=
               unchecked_keys.end()) {
      warnings.push_back(file.string() + ": line " + std::to_string(setting.line) + ": \"" + key +
                         "\" of \"" + pattern + "\" is not checked");
    } else {
      // Any other key is taken as the name of a group of tests. It gives a warning, not an error,
      // and the rule still applies to the verdicts as a whole.
      warnings.push_back(file.string() + ": line " + std::to_string(setting.line) +
                         ": the expectations of \"" + pattern + "\" for the tests \"" + key +
                         "\" are not checked, only those for all tests");
    }
  }
  // Without a required set, the permitted one is required: always met.
  if (!required_given) rule.required = rule.permitted;
  return {};
}

// Adds rule to table, in place of the default rule of its pattern if any.
void add_rule(expectation_table& table, const expectation& rule) {
  // Only a built-in rule is replaced, and only by the very same text: "accepted/" is added beside
  // "accepted", and both then apply. A second entry of the file with the same pattern is added as
  // well. A replacement keeps its place in the table, which matters because the last rule with a
  // use decides.
  auto replaced = std::find_if(table.rules.begin(), table.rules.end(), [&](const expectation& e) {
    return e.line == 0 && e.pattern == rule.pattern;
  });
  if (replaced != table.rules.end()) {
    *replaced = rule;
  } else {
    table.rules.push_back(rule);
  }
}

}  // namespace

// Folds the judge's verdicts into the four of the package format: PE counts as WA and MLE as RTE.
// A judge error says nothing about the submission and has no counterpart.
std::optional<package_verdict> package_verdict_of(verdict result) {
  switch (result) {
    case verdict::accepted: return package_ac;
    case verdict::wrong_answer:
    case verdict::presentation_error: return package_wa;
    case verdict::time_limit: return package_tle;
    case verdict::memory_limit:
    case verdict::runtime_error: return package_rte;
    case verdict::judge_error: return std::nullopt;
  }
  return std::nullopt;
}

std::string verdict_set_text(unsigned verdicts) {
  std::string text;
  for (const named_verdict& each : package_verdicts) {
    if ((verdicts & each.bit) == 0) continue;
    if (!text.empty()) text += ", ";
    text += each.name;
  }
  return text;
}

bool pattern_matches(std::string_view pattern, std::string_view path) {
  while (pattern.ends_with('/')) pattern.remove_suffix(1);
  for (const std::string& plain : expanded(pattern)) {
    // The pattern names the path itself or a folder above it.
    for (std::size_t end = path.find('/'); ; end = path.find('/', end + 1)) {
      // For "accepted/a/b.py" the prefixes are "accepted", "accepted/a" and the whole path; at the
      // end, npos makes substr return all of it.
      std::string_view prefix = path.substr(0, end);
      if (matches_whole(plain, prefix)) return true;
      if (end == std::string_view::npos) break;
    }
  }
  return false;
}

expected<expectation_table> read_expectations(const std::filesystem::path& submissions_folder) {
  expectation_table table;
  table.rules = default_rules();
  std::filesystem::path file = submissions_folder / "submissions.yaml";
  expected<std::optional<yaml_document>> read = read_yaml_file(file);
  if (!read) return read.error();
  // Having no file is normal and leaves just the built-in rules; a file that cannot be read or
  // parsed was returned as a failure above.
  if (!*read) return table;
  const yaml_document& document = **read;
  if (document.root.type != yaml_node::kind::mapping)
    return failure{failure_kind::malformed, file,
                   "not a mapping of submission patterns to expectations"};
  for (const auto& [pattern, value] : document.root.entries) {
    expectation rule;
    if (expected<void> taken = read_rule(pattern, value, file, rule, table.warnings); !taken)
      return taken.error();
    add_rule(table, rule);
  }
  return table;
}

std::vector<const expectation*> rules_for(const expectation_table& table, std::string_view path) {
  std::vector<const expectation*> rules;
  for (const expectation& rule : table.rules) {
    if (pattern_matches(rule.pattern, path)) rules.push_back(&rule);
  }
  return rules;
}

expectation_check check_expectations(const std::vector<const expectation*>& rules,
                                     const std::vector<test_verdict>& verdicts) {
  expectation_check check;
  unsigned permitted = every_package_verdict;
  bool tle_alone_required = false;
  for (const expectation* rule : rules) {
    permitted &= rule->permitted;
    tle_alone_required = tle_alone_required || rule->required == package_tle;
    // When several rules give a use, the last in table order wins.
    if (rule->use) check.use = *rule->use;
  }
  bool use_given = std::any_of(rules.begin(), rules.end(),
                               [](const expectation* rule) { return rule->use.has_value(); });
  // Without TLE in what all rules permit, the submission has to finish in time and so bounds the
  // limit from below; this holds for "wrong_answer" as well as "accepted". A rule requiring TLE
  // alone, as "time_limit_exceeded" does, gives an upper bound. "brute_force" may get RTE instead,
  // so it gives none. The use is set before the early returns below and is there even when the
  // check fails.
  if (!use_given)
    check.use = (permitted & package_tle) == 0 ? time_limit_use::lower
                : tle_alone_required           ? time_limit_use::upper
                                               : time_limit_use::none;

  auto rule_name = [](const expectation* rule) {
    return rule->line == 0 ? "the folder " + rule->pattern
                           : "submissions.yaml's \"" + rule->pattern + "\" (line " +
                                 std::to_string(rule->line) + ")";
  };
  for (const test_verdict& test : verdicts) {
    if (!test.result) {
      check.reason = "it did not compile or cannot run";
      return check;
    }
    std::optional<package_verdict> got = package_verdict_of(*test.result);
    if (!got) {
      check.reason = test.test + ": JE, which no expectation permits";
      return check;
    }
    for (const expectation* rule : rules) {
      if ((rule->permitted & *got) == 0) {
        check.reason = test.test + ": " + std::string(verdict_name(*test.result)) +
                       ", which " + rule_name(rule) + " does not permit (it permits " +
                       verdict_set_text(rule->permitted) + ")";
        return check;
      }
    }
  }
  // Runs after the loop above, which returns on an empty result, so result can be dereferenced
  // here. One matching test is enough for a rule: AC everywhere in "wrong_answer" fails with "no
  // test got WA". With no tests at all, any rule fails here.
  for (const expectation* rule : rules) {
    bool found = std::any_of(verdicts.begin(), verdicts.end(), [&](const test_verdict& test) {
      std::optional<package_verdict> got = package_verdict_of(*test.result);
      return got && (rule->required & *got) != 0;
    });
    if (!found) {
      check.reason = "no test got " + verdict_set_text(rule->required) + ", which " +
                     rule_name(rule) + " requires";
      return check;
    }
  }
  check.met = true;
  return check;
}

}  // namespace judge
