// Reading a text file: numbers, strings and bytes, line skipping, the two end
// tests, the byte 26 and the 128-byte buffer edge. Every test runs on a real
// file and again on a pipe that gives one byte per read, where each byte is
// a buffer edge.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "layer_fixture.h"
#include "text_file.h"

namespace {

using namespace dos;
using layer_testing::repeated;
using layer_testing::rest_of;

using layer_testing::fixture_source;

using TextRead = layer_testing::reading_test;
using OneBytePipe = layer_testing::layer_test;

INSTANTIATE_TEST_SUITE_P(, TextRead,
                         ::testing::Values(fixture_source::file, fixture_source::one_byte_pipe),
                         layer_testing::source_name);

constexpr std::int32_t min32 = INT32_MIN;
constexpr std::int32_t max32 = INT32_MAX;

// A byte string that may hold zero bytes.
template <std::size_t N>
std::string bytes(const char (&text)[N]) {
  return std::string(text, N - 1);
}

struct number_case {
  std::string name;
  std::string bytes;
  std::vector<std::int32_t> values;  // given by successive read_number calls
  std::string rest;                  // left unread afterwards
};

TEST_P(TextRead, ReadNumberTakesTokensAcrossBlanksAndLines) {
  const std::vector<number_case> rows = {
      {"two on a line, one on the next", "12 34\r\n5", {12, 34, 5, 0}, ""},
      {"spaces, tabs, empty lines, lone LF", " \t\r\n\r\n\n  42", {42, 0}, ""},
      {"zero and control bytes are blanks", bytes("\0\x01\x1f 9"), {9}, ""},
      {"a zero byte ends a token", bytes("12\0" "34"), {12, 34}, ""},
      {"the blank behind a token stays", "3\n4", {3}, "\n4"},
      {"empty file", "", {0, 0}, ""},
      {"only blanks and line ends", " \r\n\t\n", {0, 0}, ""},
      {"26 behind a number", "7\x1a" "8 9", {7, 0, 0}, "\x1a" "8 9"},
      {"26 behind blanks", "  \r\n\x1a" "5", {0, 0}, "\x1a" "5"},
      {"extremes", "-2147483648 2147483647\t$FFFFFFFF", {min32, max32, -1}, ""},
      {"32 zeros, then 1 without a blank", repeated(32, '0') + "1", {0, 1}, ""},
      {"a 33-byte token ends after 32", repeated(31, '0') + "12", {1}, "2"},
      {"32 bytes with a sign", "-" + repeated(30, '0') + "9 4", {-9, 4}, ""},
  };
  for (const number_case& row : rows) {
    SCOPED_TRACE(row.name);
    open_fixture(row.bytes);
    for (std::int32_t value : row.values) {
      EXPECT_EQ(read_number(f), value);
      EXPECT_EQ(io_status, 0);
    }
    EXPECT_EQ(rest_of(f), row.rest);
  }
}

TEST_P(TextRead, InvalidTokenIsConsumedAndGivesZero) {
  const std::vector<number_case> rows = {
      {"decimal max+1", "2147483648 5", {}, " 5"},
      {"decimal min-1", "-2147483649\r\n", {}, "\r\n"},
      {"33 bits of hexadecimal", "$100000000 1", {}, " 1"},
      {"sign alone", "+ 5", {}, " 5"},
      {"dollar alone", "$\r", {}, "\r"},
      {"two signs", "+-5", {}, ""},
      {"trailing letter before 26", "12a\x1a", {}, "\x1a"},
      {"decimal point", "1.5", {}, ""},
      {"digit group comma", "1,000", {}, ""},
      {"bytes above 127", "\xff\xfe 1", {}, " 1"},
      {"32 bytes of junk, more behind", repeated(32, 'x') + "7", {}, "7"},
  };
  for (const number_case& row : rows) {
    SCOPED_TRACE(row.name);
    open_fixture(row.bytes);
    EXPECT_EQ(read_number(f), 0);
    EXPECT_EQ(io_status, error_invalid_number);
    io_status = 0;
    EXPECT_EQ(rest_of(f), row.rest);
  }
}

TEST_P(TextRead, TokensAcrossTheBufferEdge) {
  // Leading blanks move the tokens over the end of the first buffer.
  const std::string tokens = "-2147483648 " + repeated(30, '0') + "42" + "7\r\n$7FFFFFFF";
  for (std::size_t blanks : {95, 96, 97, 116, 117, 118, 126, 127, 128, 129}) {
    SCOPED_TRACE(std::to_string(blanks) + " blanks in front");
    open_fixture(repeated(blanks, ' ') + tokens);
    EXPECT_EQ(read_number(f), min32);
    EXPECT_EQ(read_number(f), 42);
    EXPECT_EQ(read_number(f), 7);
    EXPECT_EQ(read_number(f), max32);
    EXPECT_EQ(read_number(f), 0);
    EXPECT_EQ(io_status, 0);
  }
}

struct string_case {
  std::string name;
  std::string bytes;
  std::size_t max_length;
  std::vector<std::string> results;  // given by successive read_string calls
  std::string rest;
};

TEST_P(TextRead, ReadStringStopsInFrontOfLineEnds) {
  const std::vector<string_case> rows = {
      {"one byte at a time up to a CR", "ab\r\ncd", 1, {"a", "b", "", ""}, "\r\ncd"},
      {"blanks and LF are taken", "a b\tc\nd\re", 255, {"a b\tc\nd", ""}, "\re"},
      {"at most n bytes", "abcdefg", 3, {"abc", "def", "g", ""}, ""},
      {"a 26 stops it", "ab\x1a" "cd", 10, {"ab", ""}, "\x1a" "cd"},
      {"empty file", "", 1, {"", ""}, ""},
      {"zero bytes are taken", bytes("a\0b"), 5, {bytes("a\0b")}, ""},
      {"255 of 300 bytes",
       repeated(300, 'a') + "\r",
       255,
       {repeated(255, 'a'), repeated(45, 'a'), ""},
       "\r"},
      {"across the buffer edge", repeated(127, 'a') + "bc\r", 128,
       {repeated(127, 'a') + "b", "c", ""}, "\r"},
  };
  for (const string_case& row : rows) {
    SCOPED_TRACE(row.name);
    open_fixture(row.bytes);
    for (const std::string& expected : row.results) {
      EXPECT_EQ(std::string(read_string(f, row.max_length)), expected);
    }
    EXPECT_EQ(io_status, 0);
    EXPECT_EQ(rest_of(f), row.rest);
  }
}

TEST_P(TextRead, ReadStringOverEmptyLines) {
  open_fixture("x\r\n\r\ny");
  EXPECT_EQ(std::string(read_string(f, 1)), "x");
  EXPECT_EQ(std::string(read_string(f, 1)), "");
  skip_line(f);
  EXPECT_EQ(std::string(read_string(f, 1)), "");
  EXPECT_EQ(std::string(read_string(f, 1)), "");
  skip_line(f);
  EXPECT_EQ(std::string(read_string(f, 1)), "y");
  EXPECT_EQ(io_status, 0);
}

TEST_P(TextRead, ReadCharGivesEveryByteThen26) {
  std::string all_bytes;
  for (int round = 0; round < 2; ++round) {
    for (int byte = 0; byte < 256; ++byte) all_bytes.push_back(static_cast<char>(byte));
  }
  open_fixture(all_bytes);
  for (std::size_t i = 0; i < all_bytes.size(); ++i) {
    ASSERT_EQ(read_char(f), static_cast<unsigned char>(all_bytes[i])) << "byte " << i;
  }
  for (int call = 0; call < 3; ++call) EXPECT_EQ(read_char(f), end_of_data);
  EXPECT_EQ(io_status, 0);
}

TEST_P(TextRead, ReadCharMovesPastA26) {
  open_fixture("7\x1a" "8\r\n");
  EXPECT_EQ(read_number(f), 7);
  EXPECT_EQ(read_number(f), 0);
  EXPECT_TRUE(at_file_end(f));
  EXPECT_EQ(read_char(f), end_of_data);
  EXPECT_EQ(read_number(f), 8);
  EXPECT_EQ(read_char(f), carriage_return);
  EXPECT_EQ(read_char(f), line_feed);
  EXPECT_EQ(read_char(f), end_of_data);
  EXPECT_EQ(io_status, 0);
}

struct skip_case {
  std::string name;
  std::string bytes;
  std::string rest;  // left after one skip_line
};

std::vector<skip_case> line_end_rows() {
  std::vector<skip_case> rows = {
      {"CR LF", "ab\r\ncd", "cd"},
      {"CR alone", "ab\rcd", "cd"},
      {"CR CR LF keeps the second line end", "ab\r\r\ncd", "\r\ncd"},
      {"CR LF LF keeps the second LF", "ab\r\n\ncd", "\ncd"},
      {"LF alone runs on to the next CR", "ab\ncd\ref", "ef"},
      {"LF alone runs on to the end", "ab\ncd", ""},
      {"LF alone runs on to a 26", "ab\ncd\x1a\r\nef", "\x1a\r\nef"},
      {"a 26 before any CR", "ab\x1a\rcd", "\x1a\rcd"},
      {"a 26 first", "\x1a" "ab", "\x1a" "ab"},
      {"a 26 right after the CR", "ab\r\x1a\n", "\x1a\n"},
      {"an empty line", "\r\n\r\n", "\r\n"},
      {"empty file", "", ""},
  };
  // The CR as byte 126 to 129 of the file: the buffer of 128 ends between
  // text and CR, between CR and LF, or just after them.
  for (std::size_t cr_at : {126, 127, 128, 129}) {
    std::string text = repeated(cr_at, 'x');
    std::string at = " at byte " + std::to_string(cr_at);
    rows.push_back({"CR LF" + at, text + "\r\nnext", "next"});
    rows.push_back({"CR alone" + at, text + "\rnext", "next"});
    rows.push_back({"CR at the end of the file" + at, text + "\r", ""});
    rows.push_back({"LF alone" + at, text + "\nmore\rnext", "next"});
  }
  return rows;
}

TEST_P(TextRead, SkipLinePassesOneLineEnd) {
  for (const skip_case& row : line_end_rows()) {
    SCOPED_TRACE(row.name);
    open_fixture(row.bytes);
    skip_line(f);
    EXPECT_EQ(io_status, 0);
    EXPECT_EQ(rest_of(f), row.rest);
  }
}

struct end_test_case {
  std::string name;
  std::string bytes;
  std::size_t consumed;  // bytes taken with read_char before the tests
  bool at_line_end;
  bool at_file_end;
};

TEST_P(TextRead, EndTestsLookAtTheNextByteOnly) {
  const std::vector<end_test_case> rows = {
      {"empty file", "", 0, true, true},
      {"CR LF", "\r\n", 0, true, false},
      {"CR alone", "\r", 0, true, false},
      {"between CR and LF", "\r\n", 1, false, false},
      {"LF alone", "\n", 0, false, false},
      {"26", "\x1a\r\n", 0, true, true},
      {"a byte", "a\r\n", 0, false, false},
      {"a blank", " \r\n", 0, false, false},
      {"a zero byte", bytes("\0"), 0, false, false},
      {"blank lines only", "\r\n \r\n\r\n", 0, true, false},
      {"used-up buffer, CR next", repeated(128, 'x') + "\r\n", 128, true, false},
      {"used-up buffer, 26 next", repeated(128, 'x') + "\x1a", 128, true, true},
      {"used-up buffer, file ends", repeated(128, 'x'), 128, true, true},
      {"used-up buffer, byte next", repeated(128, 'x') + "y", 128, false, false},
      {"26 as the last byte of a buffer", repeated(127, 'x') + "\x1a" "y", 127, true, true},
  };
  for (const end_test_case& row : rows) {
    SCOPED_TRACE(row.name);
    open_fixture(row.bytes);
    for (std::size_t i = 0; i < row.consumed; ++i) read_char(f);
    EXPECT_EQ(at_line_end(f), row.at_line_end);
    EXPECT_EQ(at_file_end(f), row.at_file_end);
    EXPECT_EQ(at_line_end(f), row.at_line_end);
    EXPECT_EQ(io_status, 0);
    EXPECT_EQ(rest_of(f), row.bytes.substr(row.consumed));
  }
}

TEST_P(TextRead, OnlyALineEndLeftIsNotTheEndOfTheFile) {
  open_fixture("5\r\n");
  EXPECT_EQ(read_number(f), 5);
  EXPECT_FALSE(at_file_end(f));
  skip_line(f);
  EXPECT_TRUE(at_file_end(f));
  EXPECT_EQ(io_status, 0);
}

TEST_P(TextRead, NoReadPassesA26) {
  const std::string text = "12 3\r\n\n45 6\r\n789";
  const std::string tail = "\r\n1 2";
  for (std::size_t blanks : {0, 118}) {
    for (std::size_t at = 0; at <= text.size(); ++at) {
      SCOPED_TRACE("26 at byte " + std::to_string(at) + " after " + std::to_string(blanks) +
                   " blanks");
      open_fixture(repeated(blanks, ' ') + text.substr(0, at) + "\x1a" + text.substr(at) + tail);
      for (int round = 0; round < 8; ++round) {
        read_number(f);
        read_string(f, 2);
        skip_line(f);
        at_line_end(f);
        at_file_end(f);
      }
      EXPECT_EQ(io_status, 0);
      EXPECT_TRUE(at_line_end(f));
      EXPECT_TRUE(at_file_end(f));
      EXPECT_EQ(rest_of(f), "\x1a" + text.substr(at) + tail);
    }
  }
}

TEST_P(TextRead, PendingErrorGivesNeutralResultsAndReadsNothing) {
  open_fixture("x 5\r\nab");
  EXPECT_EQ(read_number(f), 0);
  ASSERT_EQ(io_status, error_invalid_number);
  EXPECT_EQ(read_number(f), 0);
  EXPECT_EQ(std::string(read_string(f, 10)), "");
  EXPECT_EQ(read_char(f), end_of_data);
  skip_line(f);
  EXPECT_TRUE(at_line_end(f));
  EXPECT_TRUE(at_file_end(f));
  EXPECT_EQ(io_status, error_invalid_number);
  io_status = 0;
  EXPECT_EQ(rest_of(f), " 5\r\nab");
}

TEST_F(OneBytePipe, EveryReadGivesOneByte) {
  source = fixture_source::one_byte_pipe;
  open_fixture("12 34\r\nab");
  EXPECT_EQ(read_number(f), 12);
  EXPECT_EQ(f.count, 1);
  EXPECT_EQ(read_number(f), 34);
  skip_line(f);
  EXPECT_EQ(f.count, 1);
  EXPECT_EQ(read_char(f), 'a');
  EXPECT_EQ(f.count, 1);
  EXPECT_EQ(rest_of(f), "b");
  EXPECT_EQ(io_status, 0);
}

}  // namespace
