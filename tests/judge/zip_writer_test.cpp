// The ZIP writer's checksum against the published check value, and the
// limits it refuses instead of writing a broken archive.
#include "zip_writer.h"

#include <gtest/gtest.h>

#include "scratch_directory.h"

namespace {

TEST(ZipWriter, Crc32GivesTheCheckValue) {
  EXPECT_EQ(judge::crc32("123456789"), 0xCBF43926u);
  EXPECT_EQ(judge::crc32(""), 0u);
}

TEST(ZipWriter, AFileThatCannotBeCreatedIsItsError) {
  testing_support::scratch_directory directory;
  judge::zip_writer zip(directory.path() / "absent" / "package.zip");
  zip.add("problem.yaml", "name: x\n", false);
  judge::expected<void> finished = zip.finish();
  ASSERT_FALSE(finished);
  EXPECT_EQ(describe(finished.error()),
            (directory.path() / "absent" / "package.zip").string() + ": cannot be created");
}

}  // namespace
