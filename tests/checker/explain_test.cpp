// checker-explain against the checker: the same run, the same exit status and
// standard output, and one reason line on standard error that the plain
// checker never writes.
#include <gtest/gtest.h>

#include <string>

#include "crlf_lines.h"
#include "program_run.h"
#include "scratch_directory.h"

namespace {

using testing_support::crlf;
using testing_support::scratch_directory;

struct checker_run {
  int exit_status = -1;
  std::string standard_output;
  std::string standard_error;
};

// Runs binary with the argument "7" in a directory holding the files given;
// an empty answer or reference (nullptr) is not placed.
checker_run run_in(const std::string& binary, const std::string& problem_input, const char* answer,
                   const char* reference) {
  scratch_directory directory;
  directory.write("KORLANE.IN", problem_input);
  if (answer != nullptr) directory.write("KORLANE.OUT", answer);
  if (reference != nullptr) directory.write("KORLANE7.OUT", reference);
  testing_support::program_result run = testing_support::run_program(
      "/bin/sh", {"-c", "exec \"$0\" 7 2>errors", binary}, directory.path());
  return {run.exit_status, run.standard_output, directory.read("errors").value_or("")};
}

const std::string roster = crlf({"60", "3", "Ann 10", "Bob 20", "Cy 30", "1 2", "0 0"});

TEST(CheckerExplain, SameRunAsTheCheckerWithItsReason) {
  struct row {
    const char* name;
    std::string problem_input;
    const char* answer;
    const char* reference;
    const char* reason;  // the whole of standard error
  };
  const row rows[] = {
      {"accepted", roster, "2\r\nCy 30\r\nAnn 10\r\n40\r\n", "2\r\n\r\n\r\n40\r\n",
       "checker-reason cause=accepted count=2 sum=40\n"},
      {"empty lines before the count are passed", roster, "\r\n\r\n1\r\nAnn 10\r\n10\r\n", "2\r\n",
       "checker-reason cause=count step=answer-count file=answer name=KORLANE.OUT line=3 "
       "expected=2 found=1\n"},
      {"counts compared modulo 65536", roster, "65537\r\n", "2\r\n",
       "checker-reason cause=count step=answer-count file=answer name=KORLANE.OUT line=1 "
       "expected=2 found=1\n"},
      {"text after the salary", roster, "1\r\nAnn 11 and more\r\n11\r\n", "1\r\n-\r\n11\r\n",
       "checker-reason cause=salary step=listed-line item=1 file=answer name=KORLANE.OUT line=2 "
       "text=Ann expected=10 found=11\n"},
      {"a name's first 15 bytes count", roster, "1\r\nAnnabelle-Marie-Louise 10\r\n10\r\n",
       "1\r\n-\r\n10\r\n",
       "checker-reason cause=unknown-name step=listed-line item=1 file=answer name=KORLANE.OUT "
       "line=2 text=Annabelle-Marie\n"},
      {"a name's odd bytes are escaped", roster, "1\r\nA%=\tn 10\r\n10\r\n", "1\r\n-\r\n10\r\n",
       "checker-reason cause=unknown-name step=listed-line item=1 file=answer name=KORLANE.OUT "
       "line=2 text=A%25%3D%09n\n"},
      {"a lone CR ends a line", roster, "2\rAnn 10\rCy 31\r41\r", "2\r\n-\r\n-\r\n41\r\n",
       "checker-reason cause=salary step=listed-line item=2 file=answer name=KORLANE.OUT line=3 "
       "text=Cy expected=30 found=31\n"},
      {"LF alone ends no line", roster, "2\nAnn 10\nCy 30\n40\n", "2\r\n-\r\n-\r\n40\r\n",
       "checker-reason cause=file-ended step=listed-line item=1 file=answer name=KORLANE.OUT "
       "line=1 text= expected=2\n"},
      {"the name reader takes a byte 26 as a name byte", roster,
       "2\r\nAnn 10\r\n\x1a"
       "Cy 30\r\n40\r\n",
       "2\r\n-\r\n-\r\n40\r\n",
       "checker-reason cause=unknown-name step=listed-line item=2 file=answer name=KORLANE.OUT "
       "line=3 text=%1ACy\n"},
      {"conflict lines first", roster, "2\r\nAnn 10\r\nBob 20\r\n30\r\n", "2\r\n-\r\n-\r\n30\r\n",
       "checker-reason cause=conflict step=listed-line item=2 file=answer name=KORLANE.OUT line=3 "
       "text=Bob with=Ann\n"},
      {"the reference's total", roster, "1\r\nAnn 10\r\n10\r\n", "1\r\n-\r\n\r\n11\r\n",
       "checker-reason cause=reference-total step=reference-total file=reference "
       "name=KORLANE7.OUT line=4 expected=10 found=11\n"},
      {"a malformed token of 32 bytes", roster,
       "1\r\nAnn 10\r\n1234567890123456789012345678901x\r\n", "1\r\n-\r\n10\r\n",
       "checker-reason cause=error-stop error=106 step=answer-total file=answer name=KORLANE.OUT "
       "line=3 text=1234567890123456789012345678901x\n"},
      {"a roster line without its salary", crlf({"60", "2", "Ann 10", "Bob ", "0 0"}), "0\r\n0\r\n",
       "0\r\n0\r\n",
       "checker-reason cause=incomplete-line step=roster-line item=2 file=problem-input "
       "name=KORLANE.IN line=4 text=Bob expected=2 space=yes\n"},
      {"no reference", roster, "0\r\n0\r\n", nullptr,
       "checker-reason cause=error-stop error=2 step=open file=reference name=KORLANE7.OUT\n"},
  };
  for (const row& test : rows) {
    SCOPED_TRACE(test.name);
    checker_run plain = run_in(CHECKER_BINARY, test.problem_input, test.answer, test.reference);
    checker_run explained =
        run_in(CHECKER_EXPLAIN_BINARY, test.problem_input, test.answer, test.reference);
    EXPECT_EQ(explained.exit_status, plain.exit_status);
    EXPECT_EQ(explained.standard_output, plain.standard_output);
    EXPECT_EQ(plain.standard_error, "");
    EXPECT_EQ(explained.standard_error, test.reason);
  }
}

}  // namespace
