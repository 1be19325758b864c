// The scratch space's removal against what a program can leave behind: deep
// chains, directories without permissions, links to the outside, and the
// reuse of a directory only when it is verifiably clean.
#include "scratch.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "scratch_directory.h"
#include "scratch_tests.h"

namespace {

namespace fs = std::filesystem;
using testing_support::scratch_directory;

// Makes a chain of depth directories "d" under top, with a file at its end,
// through descriptors: deeper than a path may be long.
void make_chain(const fs::path& top, int depth, mode_t mode) {
  int current = open(top.c_str(), O_RDONLY | O_DIRECTORY);
  ASSERT_GE(current, 0);
  for (int i = 0; i < depth; ++i) {
    ASSERT_EQ(mkdirat(current, "d", 0700), 0);
    int next = openat(current, "d", O_RDONLY | O_DIRECTORY);
    ASSERT_GE(next, 0);
    close(current);
    current = next;
  }
  int file = openat(current, "f", O_WRONLY | O_CREAT, 0600);
  ASSERT_GE(file, 0);
  close(file);
  // Permissions taken from the bottom up, as a program would leave them.
  fchmod(current, mode);
  close(current);
}

TEST(Scratch, EmptyingSurvivesDepthPermissionsAndLinks) {
  scratch_directory outside;
  outside.write("precious", "keep me");
  struct row {
    const char* name;
    void (*make)(const fs::path& top, const fs::path& elsewhere);
  };
  const row rows[] = {
      {"a chain 5000 deep",
       [](const fs::path& top, const fs::path&) { make_chain(top, 5000, 0700); }},
      {"a chain whose bottom has no permissions",
       [](const fs::path& top, const fs::path&) { make_chain(top, 50, 0); }},
      {"directories and files without permissions",
       [](const fs::path& top, const fs::path&) {
         fs::create_directories(top / "a" / "b" / "c");
         std::ofstream(top / "a" / "b" / "c" / "f") << "x";
         for (const char* path : {"a/b/c/f", "a/b/c", "a/b", "a"}) chmod((top / path).c_str(), 0);
       }},
      {"links to the outside",
       [](const fs::path& top, const fs::path& elsewhere) {
         fs::create_directory_symlink(elsewhere, top / "to-dir");
         fs::create_symlink(elsewhere / "precious", top / "to-file");
         fs::create_directory(top / "sub");
         fs::create_directory_symlink(elsewhere, top / "sub" / "deeper");
       }},
      {"many entries",
       [](const fs::path& top, const fs::path&) {
         for (int i = 0; i < 3000; ++i) std::ofstream(top / ("file-" + std::to_string(i)));
         for (int i = 0; i < 100; ++i)
           fs::create_directories(top / ("dir-" + std::to_string(i)) / "x");
       }},
  };
  for (const row& test : rows) {
    SCOPED_TRACE(test.name);
    scratch_directory top;
    fs::create_directory(top.path() / "space");
    test.make(top.path() / "space", outside.path());
    int directory = open((top.path() / "space").c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(directory, 0);
    judge::removal removed = judge::empty_directory(directory, top.path() / "space");
    EXPECT_TRUE(removed.complete()) << removed.left.front();
    EXPECT_TRUE(judge::directory_is_empty(directory));
    close(directory);
    EXPECT_EQ(outside.read("precious"), "keep me");
  }
}

TEST(Scratch, AMountPointIsNamedAndNotEntered) {
  // In a mount namespace of its own, a child mounts a file system in the
  // space and empties the space: what is mounted stays, and is named.
  if (geteuid() != 0) GTEST_SKIP() << "mounting needs root";
  scratch_directory top;
  const fs::path space = top.path() / "space";
  fs::create_directories(space / "mounted");
  std::ofstream(space / "beside") << "x";
  pid_t child = fork();
  if (child == 0) {
    if (unshare(CLONE_NEWNS) != 0 ||
        mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        mount("none", (space / "mounted").c_str(), "tmpfs", 0, nullptr) != 0) {
      _exit(77);
    }
    std::ofstream(space / "mounted" / "inside") << "x";
    int directory = open(space.c_str(), O_RDONLY | O_DIRECTORY);
    judge::removal removed = judge::empty_directory(directory, space);
    bool named = removed.left.size() == 1 && removed.left.front() == space / "mounted";
    bool kept = fs::exists(space / "mounted" / "inside") && !fs::exists(space / "beside");
    _exit(named && kept ? 0 : 1);
  }
  int status = 0;
  waitpid(child, &status, 0);
  if (WIFEXITED(status) && WEXITSTATUS(status) == 77) GTEST_SKIP() << "no mount namespace here";
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

TEST(Scratch, ADirectoryIsReusedOnlyWhenVerifiablyClean) {
  // A worker's program directory after a test: emptied, and made anew
  // whenever anything about it is not as the harness made it.
  scratch_directory temporary;
  setenv("TMPDIR", temporary.path().c_str(), 1);
  struct row {
    const char* name;
    void (*damage)(const fs::path& directory);
    bool reused;
  };
  const row rows[] = {
      {"untouched", [](const fs::path&) {}, true},
      {"files and directories left",
       [](const fs::path& d) {
         fs::create_directories(d / "x" / "y");
         std::ofstream(d / "f") << "x";
       },
       true},
      {"its mode changed", [](const fs::path& d) { chmod(d.c_str(), 0755); }, true},
      {"an extended attribute set",
       [](const fs::path& d) { setxattr(d.c_str(), "user.mark", "1", 1, 0); }, false},
      {"renamed away", [](const fs::path& d) { fs::rename(d, d.parent_path() / "moved"); }, false},
      {"replaced by a link",
       [](const fs::path& d) {
         fs::rename(d, d.parent_path() / "moved");
         fs::create_directory_symlink("/", d);
       },
       false},
  };
  for (const row& test : rows) {
    SCOPED_TRACE(test.name);
    {
      judge::scratch_space space;
      ASSERT_TRUE(space.made());
      judge::test_directories directories(space);
      ASSERT_TRUE(directories.prepare_program_directory(1));
      // Held open, the first directory's inode cannot go to another one.
      int first = dup(directories.program_descriptor());
      test.damage(directories.program_path());
      directories.program_gone();
      directories.finish_test();
      ASSERT_TRUE(directories.prepare_program_directory(2));
      struct stat before {
      }, after{};
      fstat(first, &before);
      close(first);
      fstat(directories.program_descriptor(), &after);
      EXPECT_EQ(after.st_ino == before.st_ino, test.reused);
      EXPECT_TRUE(judge::directory_is_empty(directories.program_descriptor()));
      EXPECT_EQ(after.st_mode & 07777, 0700u);
      directories.finish_test();
    }
    EXPECT_TRUE(fs::is_empty(temporary.path()));
  }
  unsetenv("TMPDIR");
}

}  // namespace
