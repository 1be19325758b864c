// onefile/amalgamate on small sources of its own: the joined file compiles
// alone and behaves as the separate files did, each helper of an anonymous
// namespace still called by its own file only; a system header can be served
// by one of the project's, and a source meant for standard C++ alone stops
// the generation at any other header.
#include <gtest/gtest.h>

#include <string>

#include "program_run.h"
#include "scratch_directory.h"

namespace {

using testing_support::run_program;
using testing_support::scratch_directory;

TEST(Amalgamate, KeepsEachFilesHelpersToItself) {
  scratch_directory tree;
  // The three sources know each other only through these declarations, so the joined file has to
  // keep them ahead of the calls in main.cpp.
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
  // Printing both numbers and the text puts everything that joining could alter into one line of
  // output.
  tree.write("main.cpp",
             "#include <cstdio>\n#include \"shared.h\"\n"
             "int main() { std::printf(\"%d %d %s\\n\", from_a(), from_b(), text()); }\n");
  // The tool runs in the scratch directory, so the relative name joined.cpp lands there, where the
  // compiler command below looks for it.
  auto joined = run_program(AMALGAMATE, {"source", "joined.cpp", "--root", tree.path().string(),
                                         "a.cpp", "b.cpp", "main.cpp"},
                            tree.path());
  ASSERT_EQ(joined.exit_status, 0);
  // The compiler writes its diagnostics to standard error; 2>&1 moves them to standard output,
  // which the check below prints on failure. Warnings are shown there but do not fail the build,
  // as -Werror is not given.
  auto built = run_program("/bin/sh", {"-c", "g++ -std=c++20 -Wall -o joined joined.cpp 2>&1"},
                           tree.path());
  ASSERT_EQ(built.exit_status, 0) << built.standard_output;
  auto ran = run_program((tree.path() / "joined").string(), {}, tree.path());
  // If b's call reached a's pick(long), the second number would be 1. The text must come through
  // untouched although it holds both a helper's name and what looks like a comment.
  EXPECT_EQ(ran.standard_output, "1 2 pick(0L) // pick\n");
}

TEST(Amalgamate, ServesASystemHeaderFromTheProjectsOwn) {
  scratch_directory tree;
  // Only this header defines system_value, so the program can compile only if its contents took
  // the place of the system header.
  tree.write("system_shim.h", "#pragma once\ninline int system_value() { return 7; }\n");
  // The header is included twice on purpose: pasting the project's header at both places would
  // define system_value twice in one file, which does not compile.
  tree.write("main.cpp",
             "#include <cstdio>\n#include <unistd.h>\n#include <unistd.h>\n"
             "int main() { std::printf(\"%d\\n\", system_value()); }\n");
  // The option --system-header takes two values, the name to replace and the file that serves it.
  // Given together with --standard-only, it also shows that a header served this way does not stop
  // the generation.
  auto joined = run_program(AMALGAMATE, {"source", "joined.cpp", "--root", tree.path().string(),
                                         "--standard-only", "--system-header", "unistd.h",
                                         "system_shim.h", "main.cpp"},
                            tree.path());
  ASSERT_EQ(joined.exit_status, 0);
  std::string text = tree.read("joined.cpp").value_or("");
  // The build alone would not show this, since a leftover include of the real header compiles on a
  // POSIX system.
  EXPECT_EQ(text.find("<unistd.h>"), std::string::npos) << text;
  auto built = run_program("/bin/sh", {"-c", "g++ -std=c++20 -Wall -o joined joined.cpp 2>&1"},
                           tree.path());
  ASSERT_EQ(built.exit_status, 0) << built.standard_output;
  EXPECT_EQ(run_program((tree.path() / "joined").string(), {}, tree.path()).standard_output,
            "7\n");
}

// The rows draw the line by name: <cstdio> passes while <stdio.h> stops, though both declare the
// same C functions.
TEST(Amalgamate, StandardOnlyStopsAtAnyOtherHeaderNamingWhoIncludesIt) {
  struct row {
    const char* name;
    const char* include;
    bool stops;
  } rows[] = {
      {"a C++ header", "<filesystem>", false},
      {"a C header of the C++ library", "<cstdio>", false},
      {"a POSIX header", "<fcntl.h>", true},
      {"a header under sys/", "<sys/stat.h>", true},
      {"a C header by its C name", "<stdio.h>", true},
  };
  // Standard error has to be asked for; the rows that stop look for their message in it.
  testing_support::run_surroundings capture;
  capture.capture_standard_error = true;
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    scratch_directory tree;
    // The source has no main and uses nothing from the header, because it is only joined here and
    // never built.
    tree.write("part.cpp", std::string("#include ") + r.include + "\nint part() { return 1; }\n");
    auto joined = run_program(AMALGAMATE,
                              {"source", "joined.cpp", "--root", tree.path().string(),
                               "--standard-only", "part.cpp"},
                              tree.path(), capture);
    EXPECT_EQ(joined.exit_status, r.stops ? 1 : 0);
    // A stopped run must leave no output file, so a partial result can't be taken for a finished
    // one.
    EXPECT_EQ(tree.contains("joined.cpp"), !r.stops);
    if (r.stops) {
      // The message must name the including file and the header with its brackets, as in "part.cpp
      // includes <fcntl.h>". Only this part is searched for, so the wording around it is free to
      // change.
      EXPECT_NE(joined.standard_error.find(std::string("part.cpp includes ") + r.include),
                std::string::npos)
          << joined.standard_error;
    }
  }
}

}  // namespace
