// The conversion of a contestant's line ends, fed in pieces as the adapters
// read them.
#include "line_ends.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using judge::line_end_converter;
using judge::line_ends;

TEST(LineEnds, EachLoneLfBecomesCrLfAndNothingElseChanges) {
  struct row {
    const char* name;
    std::vector<std::string> pieces;
    std::string converted;
  } rows[] = {
      {"LF alone", {"2\nAnn 1\n"}, "2\r\nAnn 1\r\n"},
      {"CR LF stays", {"2\r\nAnn 1\r\n"}, "2\r\nAnn 1\r\n"},
      {"a lone CR stays", {"2\rAnn\r"}, "2\rAnn\r"},
      {"LF CR", {"\n\r"}, "\r\n\r"},
      {"two LFs", {"\n\n"}, "\r\n\r\n"},
      {"CR LF split between pieces", {"2\r", "\nAnn"}, "2\r\nAnn"},
      {"a CR in an earlier piece does not reach further", {"\r", "x", "\n"}, "\rx\r\n"},
      {"an empty piece between", {"\r", "", "\n"}, "\r\n"},
      {"byte 26 and NUL pass", {std::string("\x1A\0\n", 3)}, std::string("\x1A\0\r\n", 4)},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    line_end_converter converter(line_ends::lf_to_crlf);
    std::string converted;
    for (const std::string& piece : r.pieces) converted += converter.convert(piece);
    EXPECT_EQ(converted, r.converted);
  }
}

TEST(LineEnds, AsWrittenChangesNothing) {
  line_end_converter converter(line_ends::as_written);
  EXPECT_EQ(converter.convert("2\nAnn\r\n\r"), "2\nAnn\r\n\r");
}

}  // namespace
