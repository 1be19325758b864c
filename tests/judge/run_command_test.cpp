// The units of judge run's limits, as run_command.h states them: every
// spelling of a value, the rounding up to whole bytes, and the defaults
// that follow from other options.
#include "run_command.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "units.h"

namespace {

// Wraps the options in the smallest complete command line: a test set in front, and "--" with a
// program to run behind. A refusal in these tests is therefore due to the options alone.
judge::expected<judge::run_command_line> parse(std::vector<std::string> options) {
  std::vector<std::string> arguments{"set"};
  arguments.insert(arguments.end(), options.begin(), options.end());
  arguments.insert(arguments.end(), {"--", "true"});
  return judge::parse_run_options(arguments);
}

TEST(RunOptions, SizesAreMebibytesOrCarryTheirUnitAndRoundUpToWholeBytes) {
  struct row {
    std::string text;
    std::uint64_t bytes;
  };
  // A bare number counts mebibytes. Fractions of a byte round up: 0.0000001 MiB is about 0.105
  // bytes and gives 1, and 0.001K is 1.024 bytes and gives 2. 1024G, or 2^40 bytes, is accepted,
  // while 1025G is among the refused values below.
  const row rows[] = {
      {"64", 64 * judge::mebibyte},
      {"64M", 64 * judge::mebibyte},
      {"64m", 64 * judge::mebibyte},
      {"512K", 512 * 1024},
      {"1.5G", 1536 * judge::mebibyte},
      {"0.5", judge::mebibyte / 2},
      {".5", judge::mebibyte / 2},
      {"1K", 1024},
      {"0.0000001", 1},
      {"0.001K", 2},
      {"1024G", std::uint64_t{1} << 40},
  };
  for (const row& test : rows) {
    SCOPED_TRACE(test.text);
    judge::expected<judge::run_command_line> memory = parse({"--memory-limit", test.text});
    ASSERT_TRUE(memory) << describe(memory.error());
    EXPECT_EQ(memory->settings.memory_limit, test.bytes);
    // The same value again, now joined to its option with an equals sign, so both spellings and
    // both size options are covered.
    judge::expected<judge::run_command_line> output = parse({"--output-limit=" + test.text});
    ASSERT_TRUE(output) << describe(output.error());
    EXPECT_EQ(output->settings.output_limit, test.bytes);
  }
  // Zero is refused however it is written. A unit is a single letter, so 1KB fails, and T is not
  // among the units. 1e3, 0x10, inf and nan are forms that strtod would accept, so the text must
  // be checked more strictly than that.
  for (const char* wrong : {"0", "0.0", "-1", "", ".", "1e3", "0x10", "1KB", "1T", "1025G", "inf",
                            "nan", "1.2.3", " 1"}) {
    SCOPED_TRACE(wrong);
    EXPECT_FALSE(parse({"--memory-limit", wrong}));
  }
}

TEST(RunOptions, TimesAreSecondsOrCarryTheirUnit) {
  struct row {
    std::string text;
    double seconds;
  };
  // A bare number means seconds. One million seconds is accepted and 1000001 refused, so the limit
  // itself is still allowed.
  const row rows[] = {{"2", 2},         {"1.5", 1.5},   {"1.5s", 1.5},    {"250ms", 0.25},
                      {"0.001", 0.001}, {"1ms", 0.001}, {"1000000", 1e6}, {"0.0000001", 1e-7}};
  for (const row& test : rows) {
    SCOPED_TRACE(test.text);
    judge::expected<judge::run_command_line> line = parse({"--time-limit", test.text});
    ASSERT_TRUE(line) << describe(line.error());
    EXPECT_DOUBLE_EQ(line->settings.time_limit, test.seconds);
    // Without --wall-limit the wall limit follows from the CPU time limit as twice its value plus
    // one second: 1.5 s gives 4 s.
    EXPECT_DOUBLE_EQ(line->settings.wall_limit, 2 * test.seconds + 1);
  }
  for (const char* wrong : {"0", "0ms", "-2", "2m", "2h", "1000001", "2 s", "s"}) {
    SCOPED_TRACE(wrong);
    EXPECT_FALSE(parse({"--time-limit", wrong}));
  }
}

TEST(RunOptions, AGivenWallClockLimitIsKeptWhateverTheCpuTimeLimit) {
  // The default would be 2 * 5 + 1 = 11. The wall limit stands first on purpose of the check: the
  // later --time-limit must not recompute it.
  judge::expected<judge::run_command_line> line = parse({"--wall-limit=3", "--time-limit", "5"});
  ASSERT_TRUE(line) << describe(line.error());
  EXPECT_DOUBLE_EQ(line->settings.wall_limit, 3);
  EXPECT_DOUBLE_EQ(line->settings.time_limit, 5);
}

TEST(RunOptions, JobsAreAWholeNumberFromOneCappedAt256) {
  struct row {
    std::vector<std::string> options;
    unsigned jobs;
  };
  // A value above the cap is lowered, 300 to 256, not refused. Leading zeros are allowed.
  const std::vector<row> rows = {{{"-j", "3"}, 3},     {{"-j3"}, 3},          {{"-j=3"}, 3},
                                 {{"--jobs", "3"}, 3}, {{"--jobs=300"}, 256}, {{"-j", "007"}, 7}};
  for (const row& test : rows) {
    SCOPED_TRACE(test.options[0]);
    judge::expected<judge::run_command_line> line = parse(test.options);
    ASSERT_TRUE(line) << describe(line.error());
    EXPECT_EQ(line->settings.jobs, test.jobs);
  }
  // With no option given, the default number of jobs must still be at least one.
  EXPECT_GE(parse({})->settings.jobs, 1u);
  // 9999999999 does not fit in 32 bits. It is refused, unlike 300, so being too large to read and
  // being above the cap are different cases.
  for (const char* wrong : {"0", "-1", "1.5", "two", "9999999999"}) {
    SCOPED_TRACE(wrong);
    EXPECT_FALSE(parse({"-j", wrong}));
  }
}

TEST(RunOptions, SizesAndTimesAreShownExactly) {
  EXPECT_EQ(judge::size_text(64 * judge::mebibyte), "64 MiB");
  EXPECT_EQ(judge::size_text(512 * 1024), "512 KiB");
  // The largest unit that divides the size evenly is used: one mebibyte and 1024 bytes is 1024 + 1
  // = 1025 KiB, where "1 MiB" would lose the rest. By the same rule 1000 bytes stay bytes.
  EXPECT_EQ(judge::size_text(judge::mebibyte + 1024), "1025 KiB");
  EXPECT_EQ(judge::size_text(1), "1 byte");
  EXPECT_EQ(judge::size_text(1000), "1000 bytes");
  EXPECT_EQ(judge::seconds_text(0.25), "0.25 s");
}

}  // namespace
