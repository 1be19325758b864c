// Finding a name in a directory other than the current one, as the judging
// harness finds a program's answer: the exact name first, else the first
// folded match in byte order.
#include "name_lookup.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "scratch_directory.h"

namespace {

struct lookup_case {
  std::string name;
  std::vector<std::string> entries;  // placed as empty files; "dir/" as a directory
  std::string looked_up;
  std::optional<std::string> found;
};

TEST(NameLookup, ExactNameFirstElseTheFirstFoldedMatchInByteOrder) {
  const std::vector<lookup_case> rows = {
      {"exact only", {"korlane.out"}, "korlane.out", "korlane.out"},
      {"folded only", {"KORLANE.OUT"}, "korlane.out", "KORLANE.OUT"},
      {"exact before a smaller folded", {"KORLANE.OUT", "korlane.out"}, "korlane.out",
       "korlane.out"},
      {"first folded in byte order", {"korlane.OUT", "Korlane.out", "KORLANE.out"},
       "korlane.out", "KORLANE.out"},
      {"a directory matches like a file", {"KORLANE.OUT/"}, "korlane.out", "KORLANE.OUT"},
      {"no match", {"korlane.in", "korlane.outx"}, "korlane.out", std::nullopt},
      {"an empty directory", {}, "korlane.out", std::nullopt},
      {"only ASCII letters fold", {"\xC4.out"}, "\xE4.out", std::nullopt},
  };
  for (const lookup_case& row : rows) {
    SCOPED_TRACE(row.name);
    testing_support::scratch_directory directory;
    for (const std::string& entry : row.entries) {
      if (entry.back() == '/') {
        std::filesystem::create_directory(directory.path() / entry.substr(0, entry.size() - 1));
      } else {
        directory.write(entry, "");
      }
    }
    int descriptor = ::open(directory.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(descriptor, 0);
    std::optional<dos::long_string> found = dos::find_name(descriptor, row.looked_up);
    ASSERT_EQ(found.has_value(), row.found.has_value());
    if (found) {
      EXPECT_EQ(found->view(), *row.found);
    }
    // The caller's descriptor stays open and usable.
    EXPECT_EQ(::fcntl(descriptor, F_GETFD), FD_CLOEXEC);
    ::close(descriptor);
  }
}

TEST(NameLookup, AnUnreadableDirectoryFindsNothing) {
  if (::geteuid() == 0) GTEST_SKIP() << "root reads every directory";
  testing_support::scratch_directory directory;
  directory.write("KORLANE.OUT", "");
  int descriptor = ::open(directory.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(descriptor, 0);
  ::chmod(directory.path().c_str(), 0300);
  EXPECT_FALSE(dos::find_name(descriptor, "korlane.out").has_value());
  ::chmod(directory.path().c_str(), 0700);
  ::close(descriptor);
}

}  // namespace
