#include "shrinker.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <optional>
#include <thread>
#include <vector>

#include "lint.h"

namespace judge {

bool lint_clean(const roster_problem& problem) {
  return lint_problem_input("korlane.in", render(problem)).fault_count == 0;
}

namespace {

// The candidates of one step made from the current input; each is tried in
// turn, and the first that still fails becomes the current input.
using candidates = std::vector<roster_problem>;

// Without employees [first, first + count): their pairs dropped, later ones
// renumbered.
roster_problem without_employees(const roster_problem& problem, int first, int count) {
  roster_problem smaller = problem;
  smaller.roster.erase(smaller.roster.begin() + first, smaller.roster.begin() + first + count);
  smaller.pairs.clear();
  auto renumber = [&](number_token number) -> std::optional<number_token> {
    if (number.value > first && number.value <= first + count) return std::nullopt;
    if (number.value > first + count) number.value -= count;
    return number;
  };
  for (const conflict_pair& pair : problem.pairs) {
    std::optional<number_token> a = renumber(pair.first), b = renumber(pair.second);
    if (a && b) smaller.pairs.push_back({*a, *b});
  }
  return smaller;
}

// Runs of length n from the largest (half the items, rounded up) down to 1.
template <typename Remove>
candidates removals(int items, Remove remove) {
  candidates made;
  for (int run = (items + 1) / 2; run >= 1; run /= 2) {
    for (int first = 0; first + run <= items; first += run) {
      if (run == items) continue;
      made.push_back(remove(first, run));
    }
    if (run == 1) break;
  }
  return made;
}

candidates fewer_employees(const roster_problem& problem) {
  int size = static_cast<int>(problem.roster.size());
  return removals(size, [&](int first, int run) { return without_employees(problem, first, run); });
}

candidates fewer_pairs(const roster_problem& problem) {
  int size = static_cast<int>(problem.pairs.size());
  candidates made;
  if (size > 0) {
    roster_problem none = problem;
    none.pairs.clear();
    made.push_back(none);
  }
  candidates runs = removals(size, [&](int first, int run) {
    roster_problem smaller = problem;
    smaller.pairs.erase(smaller.pairs.begin() + first, smaller.pairs.begin() + first + run);
    return smaller;
  });
  made.insert(made.end(), runs.begin(), runs.end());
  return made;
}

candidates shorter_names(const roster_problem& problem) {
  candidates made;
  for (std::size_t i = 0; i < problem.roster.size(); ++i) {
    const std::string& name = problem.roster[i].name;
    std::vector<std::string> shorter;
    if (name.size() > 1) {
      shorter = {name.substr(0, 1), name.substr(0, name.size() / 2), name.substr(0, name.size() - 1),
                 name.substr(1)};
    }
    // A one-letter name where the name is longer, or one byte but no letter:
    // every candidate is smaller or plainer, so shrinking always ends.
    bool plain_letter = name.size() == 1 && name[0] >= 'a' && name[0] <= 'z';
    if (!plain_letter)
      for (char letter = 'a'; letter <= 'z'; ++letter) shorter.push_back(std::string(1, letter));
    for (const std::string& candidate : shorter) {
      if (candidate.size() > name.size() || candidate == name) continue;
      roster_problem smaller = problem;
      smaller.roster[i].name = candidate;
      made.push_back(smaller);
    }
  }
  return made;
}

// Values closer to 0 than value, the nearest last.
std::vector<std::int32_t> smaller_values(std::int32_t value) {
  std::vector<std::int32_t> values;
  for (std::int32_t candidate : {0, 1, value / 2, value > 0 ? value - 1 : value + 1}) {
    bool closer = std::llabs(candidate) < std::llabs(static_cast<long long>(value)) ||
                  (candidate > 0 && -candidate == value);
    if (closer && std::find(values.begin(), values.end(), candidate) == values.end())
      values.push_back(candidate);
  }
  return values;
}

candidates smaller_numbers(const roster_problem& problem) {
  candidates made;
  // All numbers at once, which keeps their order: halved, and the salaries
  // lowered by the least of them with the budget by as much.
  roster_problem halved = problem;
  halved.budget.value /= 2;
  for (roster_employee& employee : halved.roster) employee.salary.value /= 2;
  std::int32_t least = problem.roster.front().salary.value;
  for (const roster_employee& employee : problem.roster)
    least = std::min(least, employee.salary.value);
  roster_problem lowered = problem;
  if (least > 0 && problem.budget.value >= least) {
    lowered.budget.value -= least;
    for (roster_employee& employee : lowered.roster) employee.salary.value -= least;
  }
  for (const roster_problem& together : {halved, lowered})
    if (render(together) != render(problem)) made.push_back(together);
  for (std::int32_t value : smaller_values(problem.budget.value)) {
    roster_problem smaller = problem;
    smaller.budget.value = value;
    made.push_back(smaller);
  }
  for (std::size_t i = 0; i < problem.roster.size(); ++i) {
    for (std::int32_t value : smaller_values(problem.roster[i].salary.value)) {
      roster_problem smaller = problem;
      smaller.roster[i].salary.value = value;
      made.push_back(smaller);
    }
  }
  return made;
}

candidates plainer_bytes(const roster_problem& problem) {
  candidates made;
  auto plain = [&](auto token_of) {
    roster_problem plainer = problem;
    number_token& token = token_of(plainer);
    if (token.style == token_style::decimal) return;
    token.style = token_style::decimal;
    made.push_back(plainer);
  };
  plain([](roster_problem& p) -> number_token& { return p.budget; });
  for (std::size_t i = 0; i < problem.roster.size(); ++i) {
    plain([i](roster_problem& p) -> number_token& { return p.roster[i].salary; });
  }
  for (std::size_t i = 0; i < problem.pairs.size(); ++i) {
    plain([i](roster_problem& p) -> number_token& { return p.pairs[i].first; });
    plain([i](roster_problem& p) -> number_token& { return p.pairs[i].second; });
  }
  if (problem.end_mark) {
    roster_problem plainer = problem;
    plainer.end_mark = false;
    made.push_back(plainer);
  }
  for (std::size_t i = 0; i < problem.roster.size(); ++i) {
    const std::string& name = problem.roster[i].name;
    for (std::size_t at = 0; at < name.size(); ++at) {
      if (name[at] >= 'a' && name[at] <= 'z') continue;
      roster_problem plainer = problem;
      char& byte = plainer.roster[i].name[at];
      byte = byte >= 'A' && byte <= 'Z' ? static_cast<char>(byte - 'A' + 'a') : 'a';
      made.push_back(plainer);
    }
  }
  return made;
}

using step = candidates (*)(const roster_problem&);
constexpr step steps[] = {fewer_employees, fewer_pairs, shorter_names, smaller_numbers,
                          plainer_bytes};

}  // namespace

shrink_result shrink_problem(roster_problem failing, const still_fails& fails,
                             const std::function<bool()>& stop, unsigned jobs) {
  shrink_result result;
  result.problem = std::move(failing);
  jobs = std::max(1u, jobs);
  auto stopped = [&] { return result.stopped = result.stopped || (stop && stop()); };
  // The first candidate of made, from index first, that is valid and still
  // fails, asking about up to jobs of them at once.
  auto first_failing = [&](const candidates& made) -> std::optional<std::size_t> {
    std::vector<std::size_t> valid;
    for (std::size_t i = 0; i < made.size(); ++i)
      if (lint_clean(made[i])) valid.push_back(i);
    for (std::size_t round = 0; round < valid.size(); round += jobs) {
      if (stopped()) return std::nullopt;
      std::size_t count = std::min<std::size_t>(jobs, valid.size() - round);
      std::vector<char> failed(count, 0);
      std::vector<std::thread> threads;
      for (unsigned worker = 1; worker < count; ++worker) {
        threads.emplace_back([&, worker] {
          failed[worker] = fails(made[valid[round + worker]], worker) ? 1 : 0;
        });
      }
      failed[0] = fails(made[valid[round]], 0) ? 1 : 0;
      for (std::thread& thread : threads) thread.join();
      result.candidates_tried += static_cast<int>(count);
      for (std::size_t i = 0; i < count; ++i)
        if (failed[i]) return valid[round + i];
    }
    return std::nullopt;
  };
  for (bool progress = true; progress && !stopped();) {
    progress = false;
    for (step make : steps) {
      candidates made = make(result.problem);
      if (std::optional<std::size_t> taken = first_failing(made)) {
        result.problem = made[*taken];
        ++result.candidates_taken;
        progress = true;
        break;
      }
    }
  }
  return result;
}

}  // namespace judge
