// The greedy choice of the task, in C++: the eligible employee with the
// fewest conflicts (the later of equals) is taken again and again and its
// neighbours become ineligible; the chosen are listed cheapest first (the
// earlier of equals) while the running total is below the budget. Reads the
// problem input on standard input and writes the answer on standard output,
// in the checker's layout.
#include <algorithm>
#include <iostream>
#include <numeric>
#include <sstream>
#include <string>
#include <vector>

int main() {
  std::vector<std::string> lines;
  for (std::string line; std::getline(std::cin, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  long budget = std::stol(lines.at(0));
  int size = std::stoi(lines.at(1));
  std::vector<std::string> names;
  std::vector<long> salaries;
  for (int i = 0; i < size; ++i) {
    const std::string& line = lines.at(2 + i);
    std::size_t space = line.find(' ');
    names.push_back(line.substr(0, space));
    salaries.push_back(std::stol(line.substr(space + 1)));
  }

  std::vector<std::vector<int>> neighbours(size);
  for (std::size_t i = 2 + size; i < lines.size(); ++i) {
    std::istringstream pair(lines[i]);
    int a = 0, b = 0;
    if (!(pair >> a >> b) || (a == 0 && b == 0)) break;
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
