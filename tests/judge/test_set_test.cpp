// The test-set layout and its one way of reading files: free test names in
// name order, problem directories, and files that are not regular files or are too
// large named as faults by every command, never waited on or read without
// bound.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "judge_command.h"
#include "scratch_directory.h"
#include "test_set.h"

namespace {

namespace fs = std::filesystem;
using testing_support::scratch_directory;

// The smallest useful test: one employee, Solo, whose 50 fits the 60 of the first line, and 0 0 to
// end the pairs. The tests below reuse these bytes, and the expected size of a regular file is
// taken from them.
const std::string valid_input = "60\r\n1\r\nSolo 50\r\n0 0\r\n";
const std::string valid_reference = "1\r\nSolo 50\r\n50\r\n";

TEST(TestName, TakesTheNamesTheFormatAllows) {
  struct row {
    std::string name;
    bool allowed;
  };
  // A name starts with a letter or digit and may go on with dots, hyphens and underscores. The
  // limit of 251 leaves room for the four characters of .ans within the 255 bytes that common file
  // systems allow. The ä is more than one byte in UTF-8 and none of them is accepted.
  const row rows[] = {
      {"1", true},         {"007", true},     {"01-small", true}, {"sample-2", true},
      {"big_03", true},    {"A.b", true},     {"Z9", true},       {std::string(251, 'a'), true},
      {"", false},         {"-1", false},     {"_a", false},      {".hidden", false},
      {"a b", false},      {"a/b", false},    {"ä", false},       {std::string(252, 'a'), false},
  };
  for (const row& test : rows) {
    SCOPED_TRACE(test.name);
    EXPECT_EQ(judge::is_test_name(test.name), test.allowed);
  }
}

// Names of the format's kind, in byte order; every other file named once in
// a warning; the parts of a half test are its fault.
TEST(ListTestSet, TakesFreeNamesInNameOrderAndWarnsOfEveryOtherFile) {
  scratch_directory set;
  // The names are written out of order on purpose. Byte order puts 10 before 2, and 007 and 7 stay
  // two separate tests although they are the same number.
  for (const char* name : {"big_03", "sample-2", "01-small", "10", "2", "007", "7"}) {
    set.write(std::string(name) + ".in", valid_input);
    set.write(std::string(name) + ".ans", valid_reference);
  }
  // This input has no .ans beside it, so it is still listed as a test, but with a fault.
  set.write("only-input.in", valid_input);
  // The suffixes are matched by case, so this pair makes no test 4 and both files end up among the
  // warnings.
  set.write("4.IN", valid_input);
  set.write("4.Ans", valid_reference);
  set.write("notes.txt", "");
  // The suffix is right but the name may not start with a hyphen, so the file is warned of and not
  // listed.
  set.write("-x.in", valid_input);
  // This description, testdata.yaml and the hidden file are known or ignored: none of them appears
  // in the warnings expected below.
  set.write("01-small.desc", "what it tests");
  set.write("testdata.yaml", "");
  set.write(".hidden", "");
  fs::create_directory(set.path() / "group");
  judge::expected<judge::test_set_listing> listed = judge::list_test_set(set.path());
  ASSERT_TRUE(listed) << describe(listed.error());
  const judge::test_set_listing& listing = *listed;
  EXPECT_FALSE(listing.problem);
  std::vector<std::string> names;
  for (const judge::test_case& test : listing.tests) names.push_back(test.name);
  EXPECT_EQ(names, (std::vector<std::string>{"007", "01-small", "10", "2", "7", "big_03",
                                             "only-input", "sample-2"}));
  // The number is the place in the listing, counted from 1, and has nothing to do with the name:
  // the test named 2 is number 4.
  for (std::size_t i = 0; i < listing.tests.size(); ++i)
    EXPECT_EQ(listing.tests[i].number, static_cast<int>(i + 1));
  // Index 6 is only-input in the order checked above. The assertion comes first because the next
  // statement dereferences the fault.
  ASSERT_TRUE(listing.tests[6].fault);
  EXPECT_EQ(describe(*listing.tests[6].fault),
            (set.path() / "only-input.ans").string() + ": missing: the test has no reference answer");
  EXPECT_FALSE(listing.tests[0].fault);
  std::vector<std::string> warned;
  // A warning begins with the path and a colon, so the text up to the first colon gives the file.
  // This relies on a scratch path without colons.
  for (const std::string& warning : listing.warnings)
    warned.push_back(fs::path(warning.substr(0, warning.find(':'))).filename().string());
  // Sorting leaves the order of the warnings free, while comparing whole vectors still catches a
  // file that is warned of twice.
  std::sort(warned.begin(), warned.end());
  EXPECT_EQ(warned, (std::vector<std::string>{"-x.in", "4.Ans", "4.IN", "group", "notes.txt"}));
}

// A problem directory lists its samples, then its secret tests.
TEST(ListTestSet, TakesAProblemDirectorySamplesFirst) {
  scratch_directory problem;
  fs::create_directories(problem.path() / "data" / "sample");
  fs::create_directories(problem.path() / "data" / "secret");
  // The secret tests are written first and out of order, so the expected order cannot come from
  // the order of creation.
  for (const char* name : {"data/secret/1", "data/secret/0-first", "data/sample/2"}) {
    problem.write(std::string(name) + ".in", valid_input);
    problem.write(std::string(name) + ".ans", valid_reference);
  }
  judge::expected<judge::test_set_listing> listing = judge::list_test_set(problem.path());
  ASSERT_TRUE(listing) << describe(listing.error());
  EXPECT_TRUE(listing->problem);
  std::vector<std::string> names;
  // The group is joined to the name to check both at once. In a problem directory the name keeps
  // its folder, as in secret/1, so a sample and a secret test may share a file name.
  for (const judge::test_case& test : listing->tests) names.push_back(test.group + " " + test.name);
  EXPECT_EQ(names, (std::vector<std::string>{"sample sample/2", "secret secret/0-first",
                                             "secret secret/1"}));

  // Samples alone do not make a problem: without data/secret the listing fails as a whole instead
  // of returning the one sample that is left.
  fs::remove_all(problem.path() / "data" / "secret");
  listing = judge::list_test_set(problem.path());
  ASSERT_FALSE(listing);
  EXPECT_EQ(listing.error().kind, judge::failure_kind::missing);
  EXPECT_EQ(describe(listing.error()), (problem.path() / "data" / "secret").string() + ": no such directory");
}

void write_file(const fs::path& file, const std::string& bytes) {
  // Binary mode keeps CR LF as given. The stream is a temporary, so it is flushed and closed at
  // the end of the statement and the bytes are on disk before the caller goes on.
  std::ofstream(file, std::ios::binary) << bytes;
}

// Makes file as the kind of file a row asks for.
enum class kind { regular, empty, fifo, directory, dev_zero, dangling_link, huge, at_limit, socket };

// The function returns void because the ASSERT macros need that; a failing one leaves this
// function, not the test that called it.
void make(const fs::path& file, kind what) {
  switch (what) {
    case kind::regular: write_file(file, valid_input); break;
    case kind::empty: write_file(file, ""); break;
    // Opening a FIFO for reading blocks until something opens it for writing, and here nothing
    // does, so a reader that opens before it checks would hang.
    case kind::fifo: ASSERT_EQ(mkfifo(file.c_str(), 0644), 0); break;
    case kind::directory: fs::create_directory(file); break;
    // The link leads to a device that never reports an end of file, so a reader without a bound
    // would go on until memory ran out. It also shows that the kind is judged after following
    // links.
    case kind::dev_zero: fs::create_symlink("/dev/zero", file); break;
    case kind::dangling_link: fs::create_symlink("no-such-file", file); break;
    case kind::huge:
      write_file(file, "");
      // Resizing sets the length without writing the content, so a file one byte past the limit
      // costs little to make.
      fs::resize_file(file, judge::largest_test_file + 1);
      break;
    case kind::socket: {
      // A bound Unix socket leaves its file behind when it is closed.
      int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
      // The address is zeroed first, so the path copied into it below is followed by zero bytes.
      sockaddr_un address{};
      address.sun_family = AF_UNIX;
      // The comparison is strict because the terminating null needs a byte too, and strcpy below
      // does not check the length. On Linux sun_path has 108 bytes, so a path of 107 still fits.
      ASSERT_LT(file.string().size(), sizeof address.sun_path);
      std::strcpy(address.sun_path, file.c_str());
      ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
      close(listener);
      break;
    }
    case kind::at_limit:
      write_file(file, "");
      // The limit itself is allowed. Together with the huge file this pins the boundary to the
      // byte.
      fs::resize_file(file, judge::largest_test_file);
      break;
  }
}

TEST(ReadTestFile, ReadsRegularFilesWithinTheLimitAndNamesEverythingElse) {
  struct row {
    const char* name;
    kind what;
    const char* error;  // a part of the error; empty for a file that is read
    std::size_t size;   // of what is read
  };
  const row rows[] = {
      {"regular file", kind::regular, "", valid_input.size()},
      {"empty file", kind::empty, "", 0},
      {"file of exactly the limit", kind::at_limit, "", judge::largest_test_file},
      {"FIFO", kind::fifo, ": a FIFO, not a regular file", 0},
      {"directory", kind::directory, ": a directory, not a regular file", 0},
      {"symlink to /dev/zero", kind::dev_zero, ": a character device, not a regular file", 0},
      {"dangling symlink", kind::dangling_link, ": cannot be opened: No such file or directory", 0},
      {"socket", kind::socket, ": a socket, not a regular file", 0},
      {"one byte over the limit", kind::huge, ": larger than 16 MiB, the limit for a test file", 0},
  };
  for (const row& test : rows) {
    SCOPED_TRACE(test.name);
    // A new directory for each row keeps 1.in free, since making a FIFO, link or socket fails
    // where a file already stands.
    scratch_directory scratch;
    fs::path file = scratch.path() / "1.in";
    make(file, test.what);
    judge::expected<std::string> read = judge::read_test_file(file);
    // The check that does not return the content must agree with the read: the same files pass,
    // and for the others the text of the error is the same. Commands may therefore use either
    // without telling users different things.
    judge::expected<void> usable = judge::check_test_file(file);
    if (*test.error == '\0') {
      ASSERT_TRUE(read) << describe(read.error());
      EXPECT_EQ(read->size(), test.size);
      EXPECT_TRUE(usable);
    } else {
      ASSERT_FALSE(read);
      // Finding the text at position 0 means that the message begins with the path followed
      // directly by the expected words; more may follow.
      EXPECT_EQ(describe(read.error()).find(file.string() + test.error), 0u) << describe(read.error());
      ASSERT_FALSE(usable);
      EXPECT_EQ(describe(usable.error()), describe(read.error()));
    }
  }
}

TEST(ReadTestFile, NamesAFileItMayNotRead) {
  // Root is not held back by permission bits, so the open would succeed and the test would fail
  // for no reason.
  if (geteuid() == 0) GTEST_SKIP() << "root reads every file";
  scratch_directory scratch;
  fs::path file = scratch.path() / "1.in";
  write_file(file, valid_input);
  fs::permissions(file, fs::perms::none);
  judge::expected<std::string> read = judge::read_test_file(file);
  ASSERT_FALSE(read);
  EXPECT_EQ(describe(read.error()), file.string() + ": cannot be opened: Permission denied");
}

// Each command over a test set whose second test has a FIFO or a directory
// for one of its files: it ends, within a time limit that only a wait for a
// writer would exceed, with its status, naming the file.
TEST(TestSetCommands, NameAFileThatIsNotRegularInsteadOfWaitingOrCrashing) {
  struct row {
    const char* name;
    const char* file;
    kind what;
    std::vector<std::string> arguments;  // after the test set
    const char* command;
    int exit_status;  // -1: any failing status
    const char* message;
  };
  // The rows with --answers read 1.out and 2.out from the scratch directory and run no program;
  // the first row runs a shell command that writes the right answer. The export rows name the
  // package directory to be made.
  const std::vector<row> rows = {
      {"run, FIFO input", "2.in", kind::fifo, {"--", "sh", "-c", "printf '1\\r\\nSolo 50\\r\\n50\\r\\n' > korlane.out"},
       "run", 1, ": a FIFO, not a regular file"},
      {"run, FIFO reference", "2.ans", kind::fifo, {"--answers", "."}, "run", 1,
       ": a FIFO, not a regular file"},
      {"run, directory input", "2.in", kind::directory, {"--answers", "."}, "run", 1,
       ": a directory, not a regular file"},
      {"run, /dev/zero input", "2.in", kind::dev_zero, {"--answers", "."}, "run", 1,
       ": a character device, not a regular file"},
      {"lint, FIFO reference", "2.ans", kind::fifo, {}, "lint", 1, ": a FIFO, not a regular file"},
      {"lint, directory input", "2.in", kind::directory, {}, "lint", 1,
       ": a directory, not a regular file"},
      {"export, FIFO input", "2.in", kind::fifo, {"package"}, "export", -1,
       ": a FIFO, not a regular file"},
      {"export, /dev/zero reference", "2.ans", kind::dev_zero, {"package"}, "export", -1,
       ": a character device, not a regular file"},
  };
  for (const row& test : rows) {
    SCOPED_TRACE(test.name);
    scratch_directory scratch;
    fs::create_directory(scratch.path() / "set");
    // Both tests start out valid and both have right answers, so whatever goes wrong in test 2
    // comes from the one file that is replaced below.
    for (const char* number : {"1", "2"}) {
      scratch.write(std::string("set/") + number + ".in", valid_input);
      scratch.write(std::string("set/") + number + ".ans", valid_reference);
      scratch.write(std::string(number) + ".out", valid_reference);
    }
    fs::path file = scratch.path() / "set" / test.file;
    // The valid file has to go first, because mkfifo and the creation of links or directories fail
    // on a name that is taken.
    fs::remove(file);
    make(file, test.what);
    testing_support::judge_command command{.arguments = {test.command, "set"}, .seconds = 60};
    // The set comes before the options of the row, as in judge run set --answers . or judge export
    // set package.
    command.arguments.insert(command.arguments.end(), test.arguments.begin(), test.arguments.end());
    testing_support::judge_outcome result = testing_support::run_judge(scratch.path(), command);
    // The fault may be told on either stream.
    const std::string output = result.standard_output + result.standard_error;
    if (test.exit_status < 0) {
      EXPECT_GT(result.exit_status, 0) << output;
      // A failed export must not leave a problem.yaml, which would make the directory look like a
      // finished package.
      EXPECT_FALSE(fs::exists(scratch.path() / "package" / "problem.yaml"));
    } else {
      EXPECT_EQ(result.exit_status, test.exit_status) << output;
    }
    // The path is expected as it was given on the command line, relative to the scratch directory,
    // for example set/2.in: a FIFO, not a regular file.
    EXPECT_NE(output.find((fs::path("set") / test.file).string() + test.message), std::string::npos)
        << output;
    // The bad file costs test 2 its verdict and nothing more: it is reported as JE, while test 1
    // is still judged and accepted.
    if (std::string(test.command) == "run") {
      EXPECT_NE(result.standard_output.find("   2  JE"), std::string::npos) << output;
      EXPECT_NE(result.standard_output.find("   1  AC"), std::string::npos) << output;
    }
  }
}

}  // namespace
