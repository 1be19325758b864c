// Which entry a name stands for, whatever order the entries are offered in:
// the memory platform offers its files in the order they were made, a
// directory in the order the system lists it.
#include "name_match.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

namespace {

TEST(NameChoice, ChoosesTheSameEntryInEveryOrder) {
  struct row {
    const char* name;
    std::vector<std::string> entries;
    std::string looked_up;
    std::optional<std::string> chosen;
  } rows[] = {
      {"exact", {"KORLANE.IN", "korlane.in"}, "KORLANE.IN", "KORLANE.IN"},
      {"first folded in byte order", {"korlane.OUT", "Korlane.out", "KORLANE.out"},
       "korlane.out", "KORLANE.out"},
      {"exact among folded", {"KORLANE.OUT", "korlane.OUT", "korlane.out"}, "korlane.out",
       "korlane.out"},
      {"a longer name is another", {"KORLANE1.OUT", "KORLANE.OUTX"}, "KORLANE.OUT", std::nullopt},
      {"only ASCII letters fold", {"\xC4.OUT"}, "\xE4.OUT", std::nullopt},
  };
  for (row& r : rows) {
    SCOPED_TRACE(r.name);
    std::sort(r.entries.begin(), r.entries.end());
    do {
      dos::name_choice choice(r.looked_up);
      for (const std::string& entry : r.entries) {
        if (choice.offer(entry)) break;
      }
      ASSERT_EQ(choice.match().has_value(), r.chosen.has_value());
      if (r.chosen) {
        EXPECT_EQ(std::string(choice.match()->view()), *r.chosen);
      }
    } while (std::next_permutation(r.entries.begin(), r.entries.end()));
  }
}

}  // namespace
