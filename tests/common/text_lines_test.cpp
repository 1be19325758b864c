// Lines and tokens split from bytes in memory as the layer reads a file.
#include "text_lines.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using lines = std::vector<std::string_view>;

TEST(TextLines, ALineEndsAtACrAndAnLfBehindItBelongsToTheLineEnd) {
  struct row {
    const char* name;
    std::string bytes;
    lines expected;
  };
  const std::vector<row> rows = {
      {"nothing", "", {}},
      {"CR LF", "a\r\nb\r\n", {"a", "b"}},
      {"a lone CR", "a\rb\r", {"a", "b"}},
      {"a lone LF is a byte of its line", "a\nb\r\n", {"a\nb"}},
      {"no line end after the last line", "a\r\nb", {"a", "b"}},
      {"empty lines", "\r\n\r\r\n", {"", "", ""}},
      {"LF first", "\na\r\n", {"\na"}},
      {"CR LF LF", "a\r\n\nb", {"a", "\nb"}},
      {"the byte 26 is a byte", "a\r\n\x1a", {"a", "\x1a"}},
  };
  for (const row& test : rows) {
    SCOPED_TRACE(test.name);
    EXPECT_EQ(dos::split_lines(test.bytes), test.expected);
  }
}

TEST(TextLines, TokensAreSeparatedByBlanks) {
  struct row {
    const char* name;
    std::string text;
    std::size_t most;
    lines expected;
  };
  const std::vector<row> rows = {
      {"none", " \t ", 5, {}},
      {"every byte up to 32 is a blank", std::string("1\0" "2\x1f" "3 \x7f", 7), 5,
       {"1", "2", "3", "\x7f"}},
      {"at most most", "1 2 3", 2, {"1", "2"}},
      {"bytes above 127 are no blanks", "\xff\xa0 x", 5, {"\xff\xa0", "x"}},
  };
  for (const row& test : rows) {
    SCOPED_TRACE(test.name);
    EXPECT_EQ(dos::split_tokens(test.text, test.most), test.expected);
  }
}

}  // namespace
