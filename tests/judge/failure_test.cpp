// judge's one failure type: how a failure reads, and how a file system
// error becomes one.
#include "failure.h"

#include <gtest/gtest.h>

#include <system_error>

namespace {

using judge::failure;
using judge::failure_kind;

// The two cases differ in whether the failure has a path. With one, describe() puts the path and a
// colon before the message. With the empty path {}, it gives the bare message, with no stray ": "
// in front.
TEST(Failure, ReadsAsOneLineNamingItsPath) {
  EXPECT_EQ(describe(failure{failure_kind::missing, "set/1.in", "no such file"}),
            "set/1.in: no such file");
  EXPECT_EQ(describe(failure{failure_kind::usage, {}, "no test set given"}), "no test set given");
}

TEST(Failure, AFileSystemErrorKeepsItsKind) {
  struct row {
    std::errc code;
    failure_kind kind;
  };
  const row rows[] = {
      {std::errc::no_such_file_or_directory, failure_kind::missing},
      {std::errc::not_a_directory, failure_kind::missing},
      {std::errc::permission_denied, failure_kind::unusable},
      {std::errc::is_a_directory, failure_kind::unusable},
      {std::errc::no_space_on_device, failure_kind::system},
  };
  for (const row& test : rows) {
    // Going through make_error_code gives the portable code its message text, so the expectation
    // below borrows the platform's wording instead of fixing it here.
    std::error_code code = std::make_error_code(test.code);
    // The rows share the same assertions, so the trace tells which error code failed.
    SCOPED_TRACE(code.message());
    failure failed = judge::file_failure("out/1.ans", "cannot be written", code);
    EXPECT_EQ(failed.kind, test.kind);
    EXPECT_EQ(describe(failed), "out/1.ans: cannot be written: " + code.message());
  }
}

}  // namespace
