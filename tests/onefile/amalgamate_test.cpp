// onefile/amalgamate on small sources of its own: the joined file compiles
// alone and behaves as the separate files did, each helper of an anonymous
// namespace still called by its own file only.
#include <gtest/gtest.h>

#include <string>

#include "program_run.h"
#include "scratch_directory.h"

namespace {

using testing_support::run_program;
using testing_support::scratch_directory;

TEST(Amalgamate, KeepsEachFilesHelpersToItself) {
  scratch_directory tree;
  tree.write("shared.h", "#pragma once\nint from_a();\nint from_b();\nconst char* text();\n");
  tree.write("a.cpp",
             "#include \"shared.h\"\n"
             "namespace {\nint pick(long) { return 1; }\n}  // namespace\n"
             "int from_a() { return pick(0L); }\n");
  // Joined naively, a's pick(long) would be the better match for pick(0L).
  tree.write("b.cpp",
             "#include \"shared.h\"\n"
             "namespace {\nint pick(int) { return 2; }\n}  // namespace\n"
             "int from_b() { return pick(0L); }\n"
             "const char* text() { return \"pick(0L) // pick\"; }\n");
  tree.write("main.cpp",
             "#include <cstdio>\n#include \"shared.h\"\n"
             "int main() { std::printf(\"%d %d %s\\n\", from_a(), from_b(), text()); }\n");
  auto joined = run_program(AMALGAMATE, {"source", "joined.cpp", "--root", tree.path().string(),
                                         "a.cpp", "b.cpp", "main.cpp"},
                            tree.path());
  ASSERT_EQ(joined.exit_status, 0);
  auto built = run_program("/bin/sh", {"-c", "g++ -std=c++20 -Wall -o joined joined.cpp 2>&1"},
                           tree.path());
  ASSERT_EQ(built.exit_status, 0) << built.standard_output;
  auto ran = run_program((tree.path() / "joined").string(), {}, tree.path());
  EXPECT_EQ(ran.standard_output, "1 2 pick(0L) // pick\n");
}

}  // namespace
