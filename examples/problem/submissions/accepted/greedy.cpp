// The greedy choice of the task, in C++: the eligible employee with the
// fewest conflicts (the later of equals) is taken again and again and its
// neighbours become ineligible; the chosen are listed cheapest first (the
// earlier of equals) while the running total is below the budget. Reads the
// problem input on standard input and writes the answer on standard output,
// in the checker's layout.
#include <algorithm>
#include <cstdint>
#include <iostream>
#include <numeric>
#include <string>
#include <vector>

// The number tokens of text: runs of bytes above 32, each an optional sign,
// then decimal digits or $ and hexadecimal digits (32 bits, two's complement).
std::vector<long> numbers(const std::string& text) {
  std::vector<long> found;
  std::size_t at = 0;
  while (at < text.size()) {
    while (at < text.size() && static_cast<unsigned char>(text[at]) <= 32) ++at;
    std::size_t start = at;
    while (at < text.size() && static_cast<unsigned char>(text[at]) > 32) ++at;
    if (at == start) break;
    std::string token = text.substr(start, at - start);
    long sign = token[0] == '-' ? -1 : 1;
    if (token[0] == '-' || token[0] == '+') token.erase(0, 1);
    long value = token[0] == '$'
                     ? static_cast<std::int32_t>(static_cast<std::uint32_t>(
                           std::stoul(token.substr(1), nullptr, 16)))
                     : std::stol(token);
    found.push_back(sign * value);
  }
  return found;
}

int main() {
  std::vector<std::string> lines;
  for (std::string line; std::getline(std::cin, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  long budget = numbers(lines.at(0)).at(0);
  int size = static_cast<int>(numbers(lines.at(1)).at(0));
  std::vector<std::string> names;
  std::vector<long> salaries;
  for (int i = 0; i < size; ++i) {
    const std::string& line = lines.at(2 + i);
    std::size_t space = line.find(' ');
    names.push_back(line.substr(0, space));
    // A salary is kept as its low 16 bits.
    salaries.push_back(static_cast<std::int16_t>(numbers(line.substr(space + 1)).at(0)));
  }

  std::vector<std::vector<int>> neighbours(size);
  for (std::size_t i = 2 + size; i < lines.size(); ++i) {
    std::vector<long> pair = numbers(lines[i]);
    if (pair.size() < 2 || pair[0] == 0) break;
    int a = static_cast<int>(pair[0]), b = static_cast<int>(pair[1]);
    neighbours[a - 1].push_back(b - 1);
    neighbours[b - 1].push_back(a - 1);
  }

  std::vector<bool> eligible(size, true), taken(size, false);
  for (int step = 1; step < size; ++step) {
    int chosen = -1;
    for (int i = 0; i < size; ++i) {
      if (!eligible[i] || taken[i]) continue;
      if (chosen < 0 || neighbours[i].size() <= neighbours[chosen].size()) chosen = i;
    }
    if (chosen < 0) break;
    taken[chosen] = true;
    for (int other : neighbours[chosen]) eligible[other] = false;
  }

  std::vector<int> order(size);
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(),
                   [&](int a, int b) { return salaries[a] < salaries[b]; });
  std::vector<std::string> listed;
  long total = 0;
  for (int i : order) {
    if (!eligible[i] || total >= budget) continue;
    listed.push_back(names[i] + " " + std::to_string(salaries[i]));
    total += salaries[i];
  }

  std::cout << listed.size() << "\r\n";
  for (const std::string& line : listed) std::cout << line << "\r\n";
  std::cout << total << "\r\n";
}
