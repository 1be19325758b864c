/*
 * Reads the time settings of a problem directory and rounds times up to its resolution.
 * read_problem_limits starts from the struct's defaults and overwrites a field only when its key
 * holds a valid number, so a missing file, section or key leaves the default. The first bad value
 * ends the reading with a failure that names its line.
 */
#include "problem_limits.h"

#include <charconv>
#include <algorithm>
#include <cmath>
#include <system_error>

#include "test_set.h"
#include "yaml_subset.h"

namespace judge {

// Works in whole milliseconds: 1.2 s at 0.5 s gives (1200 + 499) / 500 = 3 steps, so 1.5 s. A step
// is at least 1 ms, which keeps the division from zero, and the result at least one step.
double round_up_to_resolution(double seconds, double resolution) {
  long long step = std::max(1LL, std::llround(resolution * 1000));
  long long milliseconds = std::llround(seconds * 1000);
  long long steps = std::max(1LL, (milliseconds + step - 1) / step);
  return static_cast<double>(steps * step) / 1000;
}

expected<problem_limits> read_problem_limits(const std::filesystem::path& problem) {
  problem_limits limits;
  std::filesystem::path file = problem / "problem.yaml";
  expected<std::optional<yaml_document>> read = read_yaml_file(file);
  if (!read) return read.error();
  if (!*read) return limits;
  const yaml_document& document = **read;
  const yaml_node* section = document.root.find("limits");
  if (section == nullptr) return limits;
  std::optional<failure> refused;
  // A positive number at key of node, into value; false with the failure
  // set when it is there and not one.
  auto number = [&](const yaml_node& node, std::string_view key, double& value) {
    const yaml_node* found = node.find(key);
    if (found == nullptr) return true;
    const std::string& text = found->scalar;
    double read_value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), read_value);
    // The whole scalar must be consumed, so "2s" is refused; !(x > 0) also refuses NaN.
    if (found->type != yaml_node::kind::scalar || error != std::errc() ||
        end != text.data() + text.size() || !(read_value > 0)) {
      refused = failure{failure_kind::malformed, file,
                        "line " + std::to_string(found->line) + ": limits: " + std::string(key) +
                            " must be a positive number"};
      return false;
    }
    value = read_value;
    return true;
  };
  double time_limit = 0;
  if (!number(*section, "time_limit", time_limit)) return *refused;
  if (time_limit > 0) limits.time_limit = time_limit;
  if (!number(*section, "time_resolution", limits.time_resolution) ||
      !number(*section, "time_multiplier", limits.ac_to_time_limit) ||
      !number(*section, "time_safety_margin", limits.time_limit_to_tle))
    return *refused;
  // Read after the legacy names, so these win when both are given.
  if (const yaml_node* multipliers = section->find("time_multipliers")) {
    if (!number(*multipliers, "ac_to_time_limit", limits.ac_to_time_limit) ||
        !number(*multipliers, "time_limit_to_tle", limits.time_limit_to_tle))
      return *refused;
  }
  return limits;
}

}  // namespace judge
