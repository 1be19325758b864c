// Bytes as the harness's messages show them.
#include "printable.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(Printable, EscapesEveryByteOutsidePrintableAscii) {
  struct row {
    std::string name;
    std::string bytes;
    std::string shown;
  };
  const std::vector<row> rows = {
      {"printable ASCII as it is", "Ann 120 ~!", "Ann 120 ~!"},
      {"the empty string", "", ""},
      {"CR LF", "a\r\n", "a\\x0D\\x0A"},
      {"a zero byte", std::string("a\0b", 3), "a\\x00b"},
      {"the byte 26", "7\x1a", "7\\x1A"},
      {"the edges of printable", "\x1f\x20\x7e\x7f", "\\x1F ~\\x7F"},
      {"bytes above 127", "\x80\xff", "\\x80\\xFF"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    EXPECT_EQ(judge::printable(r.bytes), r.shown);
  }
}

TEST(Printable, ShowsAtMostTheFirstBytesWhenAsked) {
  EXPECT_EQ(judge::printable("abcdef", 6), "abcdef");
  EXPECT_EQ(judge::printable("abcdefg", 6), "abcdef...");
  EXPECT_EQ(judge::printable("\r\nabc", 2), "\\x0D\\x0A...");
  EXPECT_EQ(judge::printable("", 0), "");
}

}  // namespace
