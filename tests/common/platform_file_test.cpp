// Names in the current directory as the layer opens them: matched without
// regard to letter case, never with a '/', and the system's failures as DOS
// error numbers.
#include "platform_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "layer_fixture.h"
#include "text_file.h"

namespace {

using namespace dos;
using layer_testing::rest_of;

using PlatformFile = layer_testing::layer_test;
using PlatformFileDeathTest = layer_testing::layer_test;

struct match_case {
  std::string name;
  std::map<std::string, std::string> files;  // name and contents, placed first
  std::string opened;                        // the name opened
  std::string read;                          // the contents it gives
};

TEST_F(PlatformFile, ReadingTriesTheExactNameThenTheFirstFoldedMatch) {
  const std::vector<match_case> rows = {
      {"exact only", {{"korlane.in", "lower"}}, "korlane.in", "lower"},
      {"upper case for lower", {{"KORLANE.IN", "upper"}}, "korlane.in", "upper"},
      {"lower case for upper", {{"korlane.out", "lower"}}, "KORLANE.OUT", "lower"},
      {"exact before folded",
       {{"KORLANE.IN", "upper"}, {"Korlane.In", "mixed"}, {"korlane.in", "lower"}},
       "korlane.in", "lower"},
      {"exact before folded, upper",
       {{"KORLANE.IN", "upper"}, {"korlane.in", "lower"}},
       "KORLANE.IN", "upper"},
      {"first in byte order",
       {{"korlane.IN", "second"}, {"Korlane.in", "first"}, {"korLANE.in", "third"}},
       "KORLANE.in", "first"},
      {"digits and signs match themselves", {{"KORLANE7.OUT", "seven"}}, "korlane7.out", "seven"},
  };
  for (const match_case& row : rows) {
    SCOPED_TRACE(row.name);
    directory.write("unrelated", "");
    for (const auto& [name, contents] : row.files) directory.write(name, contents);
    io_status = 0;
    bind_name(f, row.opened);
    open_read(f);
    EXPECT_EQ(io_status, 0);
    EXPECT_EQ(rest_of(f), row.read);
    close_file(f);
    for (const auto& [name, contents] : row.files) std::filesystem::remove(name);
  }
}

TEST_F(PlatformFile, OnlyAsciiLettersFold) {
  for (const auto& [present, opened] : std::vector<std::pair<std::string, std::string>>{
           {"[a]", "{A}"}, {"a@b", "A`B"}, {"\xc4.in", "\xe4.in"}, {"korlane.in", "korlane.in "}}) {
    SCOPED_TRACE(opened);
    directory.write(present, "x");
    io_status = 0;
    bind_name(f, opened);
    open_read(f);
    EXPECT_EQ(io_status, error_file_not_found);
    EXPECT_EQ(f.mode, file_mode::closed);
  }
}

struct write_match_case {
  std::string name;
  std::vector<std::string> present;  // each holding "old"
  std::string opened;
  std::string written;  // the entry that receives "new"; the others keep "old"
};

TEST_F(PlatformFile, WritingGoesOverTheExactNameElseTheFirstFoldedMatch) {
  const std::vector<write_match_case> rows = {
      {"creates the name as given", {}, "Korlane.Out", "Korlane.Out"},
      {"over the exact name", {"KORLANE.OUT", "korlane.out"}, "korlane.out", "korlane.out"},
      {"over a folded match", {"KORLANE.OUT"}, "korlane.out", "KORLANE.OUT"},
      {"over the first folded match", {"korlane.OUT", "KORLANE.out"}, "Korlane.Out",
       "KORLANE.out"},
  };
  for (const write_match_case& row : rows) {
    SCOPED_TRACE(row.name);
    for (const std::string& name : row.present) directory.write(name, "old");
    write_through(row.opened, "new");
    EXPECT_EQ(io_status, 0);
    std::vector<std::string> entries;
    for (const auto& entry : std::filesystem::directory_iterator(directory.path())) {
      const std::string name = entry.path().filename().string();
      entries.push_back(name);
      EXPECT_EQ(file(name), name == row.written ? "new" : "old") << name;
    }
    EXPECT_EQ(entries.size(), row.present.empty() ? 1 : row.present.size());
    for (const std::string& name : entries) std::filesystem::remove(name);
  }
}

struct refusal_case {
  std::string name;
  void (*prepare)();  // in the scratch directory
  std::string opened;
  std::uint16_t read_error;
  std::uint16_t write_error;
};

TEST_F(PlatformFile, RefusedNamesGiveTheirErrorNumbers) {
  const std::vector<refusal_case> rows = {
      {"missing", [] {}, "missing.in", error_file_not_found, 0},
      {"a '/' inside",
       [] {
         std::filesystem::create_directory("sub");
         std::ofstream("sub/file") << "x";
       },
       "sub/file", error_path_not_found, error_path_not_found},
      {"a path from the root", [] {}, "/dev/null", error_path_not_found, error_path_not_found},
      {"a '/' at the end", [] { std::ofstream("plain") << "x"; }, "plain/",
       error_path_not_found, error_path_not_found},
      {"a directory", [] { std::filesystem::create_directory("korlane.out"); }, "korlane.out",
       error_access_denied, error_access_denied},
      {"a directory of another case", [] { std::filesystem::create_directory("KORLANE.OUT"); },
       "korlane.out", error_access_denied, error_access_denied},
      {"a symlink to a directory", [] { std::filesystem::create_directory_symlink(".", "here"); },
       "here", error_access_denied, error_access_denied},
      {"a symlink loop", [] { std::filesystem::create_symlink("loop", "loop"); }, "loop",
       error_path_not_found, error_path_not_found},
  };
  for (const refusal_case& row : rows) {
    SCOPED_TRACE(row.name);
    for (const auto& entry : std::filesystem::directory_iterator(directory.path())) {
      std::filesystem::remove_all(entry.path());
    }
    row.prepare();
    for (bool reading : {true, false}) {
      SCOPED_TRACE(reading ? "reading" : "writing");
      io_status = 0;
      bind_name(f, row.opened);
      reading ? open_read(f) : open_write(f);
      EXPECT_EQ(io_status, reading ? row.read_error : row.write_error);
      if (io_status != 0) {
        EXPECT_EQ(f.mode, file_mode::closed);
      }
      if (f.mode != file_mode::closed) close_file(f);
    }
    // Nothing reached through a '/' was cut.
    for (const char* reached : {"sub/file", "plain"}) {
      if (std::filesystem::exists(reached)) {
        EXPECT_EQ(file(reached), "x") << reached;
      }
    }
  }
}

TEST_F(PlatformFile, ABackslashIsAnOrdinaryByte) {
  write_through("a\\b", "x");
  EXPECT_EQ(io_status, 0);
  EXPECT_EQ(file("a\\b"), "x");
}

TEST_F(PlatformFileDeathTest, TooManyOpenFiles) {
  directory.write("data.txt", "x");
  EXPECT_EXIT(
      {
        rlimit limit{};
        getrlimit(RLIMIT_NOFILE, &limit);
        limit.rlim_cur = 32;
        setrlimit(RLIMIT_NOFILE, &limit);
        while (::dup(0) >= 0) {
        }
        bind_name(f, "data.txt");
        open_read(f);
        _exit(io_status);
      },
      ::testing::ExitedWithCode(error_too_many_open_files), "");
}

TEST(PlatformErrorNumbers, SystemErrorsMapToDosNumbers) {
  using platform::error_number_for;
  using platform::operation;
  struct mapping_case {
    int system_error;
    operation failed;
    std::uint16_t error;
  };
  const std::vector<mapping_case> rows = {
      {ENOENT, operation::open, error_file_not_found},
      {ENOTDIR, operation::open, error_path_not_found},
      {ELOOP, operation::open, error_path_not_found},
      {ENAMETOOLONG, operation::open, error_path_not_found},
      {EMFILE, operation::open, error_too_many_open_files},
      {ENFILE, operation::open, error_too_many_open_files},
      {EACCES, operation::open, error_access_denied},
      {EROFS, operation::open, error_access_denied},
      {EISDIR, operation::open, error_access_denied},
      {ENOSPC, operation::write, error_disk_write},
      {EFBIG, operation::write, error_disk_write},
      {EDQUOT, operation::close, error_disk_write},
      {EIO, operation::open, error_access_denied},
      {EIO, operation::read, error_read_fault},
      {EIO, operation::write, error_write_fault},
      {EIO, operation::close, error_close_failed},
  };
  for (const mapping_case& row : rows) {
    SCOPED_TRACE("errno " + std::to_string(row.system_error) + " in operation " +
                 std::to_string(static_cast<int>(row.failed)));
    EXPECT_EQ(error_number_for(row.system_error, row.failed), row.error);
  }
}

// A write the system takes only in part is no failure: here a signal ends a
// write to a full pipe after its first bytes, and write_bytes goes on with
// the rest once the reader makes room.
TEST(PlatformWrite, AWriteTakenInPartIsContinuedWithTheRest) {
  struct sigaction interrupt {};
  interrupt.sa_handler = [](int) {};  // no SA_RESTART: the write returns its count
  sigemptyset(&interrupt.sa_mask);
  struct sigaction saved {};
  sigaction(SIGUSR1, &interrupt, &saved);
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  const int capacity = fcntl(ends[1], F_SETPIPE_SZ, 4096);
  ASSERT_GT(capacity, 0);
  const std::string bytes(static_cast<std::size_t>(capacity) * 3, 'a');

  const pthread_t writer = pthread_self();
  std::string received;
  std::thread reader([&] {
    // By now the writer waits in a write that has filled the pipe.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    pthread_kill(writer, SIGUSR1);
    char block[4096];
    for (ssize_t got; (got = read(ends[0], block, sizeof block)) > 0;) received.append(block, got);
  });
  EXPECT_EQ(platform::write_bytes(ends[1], reinterpret_cast<const unsigned char*>(bytes.data()),
                                  bytes.size()),
            0);
  close(ends[1]);
  reader.join();
  close(ends[0]);
  sigaction(SIGUSR1, &saved, nullptr);
  EXPECT_EQ(received.size(), bytes.size());
}

}  // namespace
