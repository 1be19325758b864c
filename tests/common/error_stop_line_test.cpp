// The error stop line as the stops write it and the judging harness reads it.
#include "error_stop_line.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

namespace line = dos::error_stop_line;

std::string formatted(std::uint16_t error, const char* file, unsigned source_line) {
  std::array<char, line::size> text = line::format(error, {file, source_line});
  return std::string(text.data(), text.size());
}

TEST(ErrorStopLine, FormatGivesThreeDigitsAndTheCheckInUpperCaseHex) {
  struct row {
    std::uint16_t error;
    unsigned source_line;
    std::string expected_start;
    std::string expected_line_part;
  };
  const std::vector<row> rows = {
      {2, 0x31, "Runtime error 002 at ", ":0031."},
      {106, 0xABC, "Runtime error 106 at ", ":0ABC."},
      {215, 0xFFFF, "Runtime error 215 at ", ":FFFF."},
      {1234, 1, "Runtime error 234 at ", ":0001."},  // the last three digits
      {5, 0x10001, "Runtime error 005 at ", ":0001."},  // the low 16 bits of the line
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.expected_start + r.expected_line_part);
    std::string text = formatted(r.error, "dir/text_read.cpp", r.source_line);
    ASSERT_EQ(text.size(), line::size);
    EXPECT_EQ(text.substr(0, 21), r.expected_start);
    EXPECT_EQ(text.substr(25), r.expected_line_part);
  }
}

TEST(ErrorStopLine, TheFileCodeDependsOnTheBaseNameAlone) {
  EXPECT_EQ(line::file_code("a/b/loading.cpp"), line::file_code("loading.cpp"));
  EXPECT_NE(line::file_code("loading.cpp"), line::file_code("judging.cpp"));
  std::string text = formatted(2, "/src/checker/loading.cpp", 7);
  std::optional<line::fields> fields = line::parse(text);
  ASSERT_TRUE(fields.has_value());
  EXPECT_EQ(fields->file_code, line::file_code("loading.cpp"));
}

TEST(ErrorStopLine, ParseGivesBackWhatFormatMade) {
  for (std::uint16_t error : std::vector<std::uint16_t>{0, 2, 5, 101, 106, 201, 215, 999}) {
    for (unsigned source_line : {0u, 9u, 0x31u, 0xFFFFu}) {
      SCOPED_TRACE(std::to_string(error) + " at line " + std::to_string(source_line));
      std::optional<line::fields> fields = line::parse(formatted(error, "x.cpp", source_line));
      ASSERT_TRUE(fields.has_value());
      EXPECT_EQ(fields->error, error);
      EXPECT_EQ(fields->file_code, line::file_code("x.cpp"));
      EXPECT_EQ(fields->line, source_line);
    }
  }
}

TEST(ErrorStopLine, ParseRefusesEveryOtherLine) {
  const std::vector<std::string> rows = {
      "",
      "Runtime error 106 at 1A2B:0031",     // no full stop
      "Runtime error 106 at 1A2B:0031.\r",  // the line end is not part of it
      "Runtime error 106 at 1a2b:0031.",    // lower-case hexadecimal
      "Runtime error 10x at 1A2B:0031.",
      "Runtime error 1066 at 1A2B:031.",    // the right length, the wrong split
      "Runtime error 106 at 1A2B;0031.",
      "Runtime error 106 at 1A2B:0G31.",
      "Runtime error 106  at 1A2B:031.",
      "runtime error 106 at 1A2B:0031.",
      "Runtime error 106 at 1A2B:00310.",
      "Error 106 at 1A2B:0031.",
  };
  for (const std::string& text : rows) {
    SCOPED_TRACE("\"" + text + "\"");
    EXPECT_FALSE(line::parse(text).has_value());
  }
}

}  // namespace
