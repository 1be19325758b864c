#include "test_generator.h"

#include <algorithm>
#include <set>
#include <string>

namespace judge {

std::uint64_t seeded_random::next() {
  // splitmix64: every seed gives a full-period, well mixed stream.
  std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ULL);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
  return z ^ (z >> 31);
}

std::int64_t seeded_random::between(std::int64_t low, std::int64_t high) {
  std::uint64_t span = static_cast<std::uint64_t>(high - low) + 1;
  return low + static_cast<std::int64_t>(next() % span);
}

std::uint64_t derived_seed(std::uint64_t seed, std::uint64_t n) {
  seeded_random mixer(seed * 0xD1B54A32D192ED03ULL + n);
  mixer.next();
  return mixer.next();
}

namespace {

constexpr int largest_roster = 100;
constexpr int most_pairs = 99;
constexpr int name_bytes_compared = 15;
// Below the solver's salary marker, so that its listing finds every
// employee once and the reference can be made.
constexpr std::int32_t highest_salary = 1999;

constexpr test_family families[] = {
    {"small", "1 to 6 employees, random pairs and salaries: the first tests to try"},
    {"maximal", "100 employees (fewer under a smaller limit), 99 pairs, names of 50 bytes"},
    {"ties", "equal degrees and equal salaries: the later of equal degrees is chosen, the "
             "earlier of equal salaries listed"},
    {"budget-edge", "the running total meets the budget exactly after a listed name, so the "
                    "next name is not listed",
     true},
    {"dense", "up to 14 employees with most pairs present: a few chosen"},
    {"sparse", "many employees, few pairs: most chosen, the budget decides"},
    {"names", "names that differ only in letter case, or first at byte 15, up to 60 bytes, "
              "with tabs and bytes above 127"},
    {"numbers", "signed salaries, some negative, tokens written with +, $-hex and leading "
                "zeros"},
    {"end-mark", "small random problems with the byte 26 after the last line end"},
};

std::string random_letters(seeded_random& random, int length) {
  std::string text;
  for (int i = 0; i < length; ++i) {
    char first = random.one_in(2) ? 'a' : 'A';
    text += static_cast<char>(first + random.between(0, 25));
  }
  return text;
}

// A token style, plain most of the time when mixed is set.
token_style random_style(seeded_random& random, bool mixed) {
  if (!mixed || random.one_in(2)) return token_style::decimal;
  switch (random.between(0, 2)) {
    case 0: return token_style::plus_sign;
    case 1: return token_style::hexadecimal;
    default: return token_style::leading_zeros;
  }
}

// Names distinct in their first 15 bytes, made by make until one is new.
template <typename Make>
std::vector<std::string> distinct_names(int count, Make make) {
  std::set<std::string> seen;
  std::vector<std::string> names;
  while (static_cast<int>(names.size()) < count) {
    std::string name = make(static_cast<int>(names.size()));
    if (seen.insert(name.substr(0, name_bytes_compared)).second) names.push_back(name);
  }
  return names;
}

// Up to count distinct pairs of distinct employees, at random.
std::vector<std::pair<int, int>> random_pairs(seeded_random& random, int employees, int count) {
  std::vector<std::pair<int, int>> all;
  for (int a = 1; a <= employees; ++a)
    for (int b = a + 1; b <= employees; ++b) all.emplace_back(a, b);
  for (std::size_t i = all.size(); i > 1; --i) {
    std::swap(all[i - 1], all[static_cast<std::size_t>(random.between(0, static_cast<std::int64_t>(i) - 1))]);
  }
  all.resize(std::min<std::size_t>(all.size(), static_cast<std::size_t>(std::max(0, count))));
  for (auto& pair : all)
    if (random.one_in(2)) std::swap(pair.first, pair.second);
  return all;
}

struct problem_shape {
  int employees = 1;
  std::vector<std::pair<int, int>> pairs;
  std::vector<std::string> names;
  std::vector<std::int32_t> salaries;
  std::int32_t budget = 0;
  bool mixed_tokens = false;
  bool end_mark = false;
};

roster_problem assemble(const problem_shape& shape, seeded_random& random) {
  roster_problem problem;
  problem.budget = {shape.budget, random_style(random, shape.mixed_tokens)};
  for (int i = 0; i < shape.employees; ++i) {
    problem.roster.push_back(
        {shape.names[static_cast<std::size_t>(i)],
         {shape.salaries[static_cast<std::size_t>(i)], random_style(random, shape.mixed_tokens)}});
  }
  for (const auto& [a, b] : shape.pairs) {
    problem.pairs.push_back({{a, random_style(random, shape.mixed_tokens)},
                             {b, random_style(random, shape.mixed_tokens)}});
  }
  problem.end_mark = shape.end_mark;
  return problem;
}

std::vector<std::string> short_names(seeded_random& random, int count) {
  return distinct_names(count, [&](int) { return random_letters(random, static_cast<int>(random.between(1, 6))); });
}

std::vector<std::int32_t> random_salaries(seeded_random& random, int count, std::int32_t low,
                                          std::int32_t high) {
  std::vector<std::int32_t> salaries;
  for (int i = 0; i < count; ++i) salaries.push_back(static_cast<std::int32_t>(random.between(low, high)));
  return salaries;
}

// A budget somewhere from below nothing to above everything.
std::int32_t random_budget(seeded_random& random, const std::vector<std::int32_t>& salaries) {
  std::int64_t total = 0;
  for (std::int32_t salary : salaries) total += std::max(0, salary);
  return static_cast<std::int32_t>(random.between(-5, total + 10));
}

problem_shape random_shape(seeded_random& random, int employees, int pair_count,
                           std::int32_t highest) {
  problem_shape shape;
  shape.employees = employees;
  shape.pairs = random_pairs(random, employees, pair_count);
  shape.names = short_names(random, employees);
  shape.salaries = random_salaries(random, employees, 1, highest);
  shape.budget = random_budget(random, shape.salaries);
  return shape;
}

int at_most(int most, int wanted) { return std::max(1, std::min(most, wanted)); }

problem_shape ties_shape(seeded_random& random, int most) {
  int employees = at_most(most, static_cast<int>(random.between(2, 12)));
  problem_shape shape;
  shape.employees = employees;
  // Equal degrees: no pairs, disjoint pairs (all degree 1) or a cycle (all 2).
  switch (random.between(0, 2)) {
    case 0: break;
    case 1:
      for (int a = 1; a + 1 <= employees; a += 2) shape.pairs.emplace_back(a, a + 1);
      break;
    default:
      if (employees >= 3)
        for (int a = 1; a <= employees; ++a) shape.pairs.emplace_back(a, a % employees + 1);
      break;
  }
  shape.names = short_names(random, employees);
  std::int32_t common = static_cast<std::int32_t>(random.between(1, 30));
  for (int i = 0; i < employees; ++i)
    shape.salaries.push_back(random.one_in(4) ? common + 1 : common);
  shape.budget = random_budget(random, shape.salaries);
  return shape;
}

problem_shape names_shape(seeded_random& random, int most) {
  int employees = at_most(most, static_cast<int>(random.between(2, 10)));
  problem_shape shape = random_shape(random, employees, static_cast<int>(random.between(0, employees)), 60);
  std::string stem = random_letters(random, 14);
  shape.names = distinct_names(employees, [&](int) {
    switch (random.between(0, 3)) {
      case 0: {  // another letter case of one word
        std::string word = "ann";
        for (char& c : word)
          if (random.one_in(2)) c = static_cast<char>(c - 'a' + 'A');
        return word;
      }
      case 1:  // the same first 14 bytes, long tails
        return stem + random_letters(random, static_cast<int>(random.between(1, 46)));
      case 2: {  // a tab or a byte above 127 inside
        std::string name = random_letters(random, static_cast<int>(random.between(1, 8)));
        name.insert(name.begin() + random.between(0, static_cast<std::int64_t>(name.size())),
                    random.one_in(2) ? '\t' : static_cast<char>(random.between(128, 255)));
        return name;
      }
      default:
        return random_letters(random, static_cast<int>(random.between(1, 60)));
    }
  });
  return shape;
}

}  // namespace

std::span<const test_family> test_families() { return families; }

const test_family* find_family(std::string_view name) {
  for (const test_family& family : families)
    if (family.name == name) return &family;
  return nullptr;
}

roster_problem generate_problem(const test_family& family, seeded_random& random,
                                int most_employees) {
  int most = std::clamp(most_employees, 1, largest_roster);
  problem_shape shape;
  if (family.name == "maximal") {
    shape = random_shape(random, most, most_pairs, highest_salary);
    shape.names = distinct_names(most, [&](int i) {
      std::string head = "E" + std::to_string(i + 1) + "-";
      return head + random_letters(random, 50 - static_cast<int>(head.size()));
    });
  } else if (family.name == "ties") {
    shape = ties_shape(random, most);
  } else if (family.name == "dense") {
    int employees = at_most(most, static_cast<int>(random.between(3, 14)));
    shape = random_shape(random, employees, employees * (employees - 1) * 4 / 10, 100);
  } else if (family.name == "sparse") {
    int employees = at_most(most, static_cast<int>(random.between(8, 100)));
    shape = random_shape(random, employees, static_cast<int>(random.between(0, employees / 4)), 200);
  } else if (family.name == "names") {
    shape = names_shape(random, most);
  } else if (family.name == "numbers") {
    int employees = at_most(most, static_cast<int>(random.between(1, 10)));
    shape = random_shape(random, employees, static_cast<int>(random.between(0, employees)), 50);
    for (std::int32_t& salary : shape.salaries)
      salary = static_cast<std::int32_t>(random.between(-60, 60));
    shape.budget = static_cast<std::int32_t>(random.between(-20, 150));
    shape.mixed_tokens = true;
  } else {  // small, budget-edge, end-mark
    int employees = at_most(most, static_cast<int>(random.between(1, 6)));
    shape = random_shape(random, employees, static_cast<int>(random.between(0, employees * (employees - 1) / 2)), 50);
    shape.end_mark = family.name == "end-mark";
  }
  shape.pairs.resize(std::min<std::size_t>(shape.pairs.size(), most_pairs));
  return assemble(shape, random);
}

void fit_budget(roster_problem& problem, const std::vector<std::int32_t>& listed_salaries,
                seeded_random& random) {
  if (listed_salaries.empty()) return;
  // After the k-th name the total equals the budget, so the (k+1)-th is not
  // listed; with one name listed, the budget is its salary.
  std::size_t names = listed_salaries.size() == 1
                          ? 1
                          : static_cast<std::size_t>(random.between(1, static_cast<std::int64_t>(listed_salaries.size()) - 1));
  std::int32_t total = 0;
  for (std::size_t i = 0; i < names; ++i) total += listed_salaries[i];
  problem.budget.value = total;
}

}  // namespace judge
