// The reason line as checker-explain writes it and judge reads it back: one
// definition for both, so a line written is read as it was meant.
#include "reason_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using reason_line::cause;
using reason_line::file;
using reason_line::step;

TEST(ReasonLine, IsReadWithItsEscapesFromTheLastReasonLine) {
  std::optional<reason_line::reason> read = reason_line::parse(
      "noise\ncheckerx-reason cause=count\n"
      "checker-reason cause=count\n"
      "checker-reason cause=salary step=listed-line item=2 file=answer "
      "name=KORLANE.OUT line=3 "
      "text=Fir%20Tree%25%3D expected=-30 found=31 with=A with=B unknown=1\n");
  ASSERT_TRUE(read.has_value());
  EXPECT_EQ(read->cause, cause::salary);
  EXPECT_EQ(read->step, step::listed_line);
  EXPECT_EQ(read->file, file::answer);
  EXPECT_EQ(read->file_name, "KORLANE.OUT");
  EXPECT_EQ(read->item, 2);
  EXPECT_EQ(read->line, 3);
  EXPECT_EQ(read->text, "Fir Tree%=");
  EXPECT_EQ(read->expected, -30);
  EXPECT_EQ(read->found, 31);
  EXPECT_EQ(read->with, (std::vector<std::string>{"A", "B"}));
}

TEST(ReasonLine, WithoutACauseThereIsNoReason) {
  for (const char* text : {"", "checker-reason step=open\n", "a checker-reason cause=count\n",
                           "checker-reason cause=\n", "checker-reasons cause=count\n"}) {
    SCOPED_TRACE(text);
    EXPECT_FALSE(reason_line::parse(text).has_value());
  }
  std::optional<reason_line::reason> foreign = reason_line::parse("checker-reason cause=mystery\n");
  ASSERT_TRUE(foreign.has_value());
  EXPECT_EQ(foreign->cause, cause::unknown);
}

TEST(ReasonLine, EveryLineWrittenIsReadBackAsWritten) {
  // Lines as the checker writes them, one of each cause; read and written
  // again they come out byte for byte, so nothing is lost on the way.
  const std::vector<std::string> lines = {
      "checker-reason cause=accepted count=3 sum=65\n",
      "checker-reason cause=count step=answer-count file=answer name=KORLANE.OUT line=1 "
      "expected=3 found=4\n",
      "checker-reason cause=unknown-name step=listed-line item=1 file=answer name=korlane.out "
      "line=2 text=\n",
      "checker-reason cause=conflict step=listed-line item=3 file=answer name=KORLANE.OUT line=4 "
      "text=Cy with=Ann with=B%20b\n",
      "checker-reason cause=reference-total step=reference-total file=reference "
      "name=KORLANE1.OUT line=5 expected=40 found=41\n",
      "checker-reason cause=incomplete-line step=roster-line item=2 file=problem-input "
      "name=KORLANE.IN line=4 text=Bob expected=3 space=no\n",
      "checker-reason cause=file-ended step=listed-line item=2 file=answer name=KORLANE.OUT "
      "line=3 text=Cy expected=2\n",
      "checker-reason cause=error-stop error=106 step=answer-total file=answer name=KORLANE.OUT "
      "line=4 text=4O\n",
      "checker-reason cause=error-stop error=201 step=roster-size file=problem-input "
      "name=KORLANE.IN line=2 found=101\n",
      "checker-reason cause=error-stop error=2 step=open file=answer name=KORLANE.OUT\n",
  };
  for (const std::string& line : lines) {
    SCOPED_TRACE(line);
    std::optional<reason_line::reason> read = reason_line::parse(line);
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(reason_line::format(*read), line);
  }
}

TEST(ReasonLine, ValuesAreEscapedOutsideThePrintableBytes) {
  reason_line::reason why;
  why.cause = cause::unknown_name;
  why.text = std::string("a b%c=d\r\n\x1a\xff\0", 12);
  EXPECT_EQ(reason_line::format(why),
            "checker-reason cause=unknown-name text=a%20b%25c%3Dd%0D%0A%1A%FF%00\n");
  EXPECT_EQ(reason_line::parse(reason_line::format(why))->text, why.text);
}

}  // namespace
