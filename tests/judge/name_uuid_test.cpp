// The SHA-1 digest and the name-based UUID of a package, against published
// digests and the UUIDs Python's uuid.uuid5 gives for the same names.
#include "name_uuid.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string hex(const std::array<std::uint8_t, 20>& digest) {
  static constexpr char digits[] = "0123456789abcdef";
  std::string text;
  for (std::uint8_t byte : digest) {
    text += digits[byte >> 4];
    text += digits[byte & 0xF];
  }
  return text;
}

TEST(NameUuid, Sha1GivesThePublishedDigests) {
  struct row {
    const char* name;
    std::string bytes;
    const char* digest;
  } rows[] = {
      {"empty", "", "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
      {"abc", "abc", "a9993e364706816aba3e25717850c26c9cd0d89d"},
      {"56 bytes, the padding in a block of its own",
       "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "84983e441c3bd26ebaae4aa1f95129e5e54670f1"},
      {"55 bytes, the length just fits", std::string(55, 'a'),
       "c1c8bbdc22796e28c0e15163d20899b65621d65a"},
      {"64 bytes, one whole block", std::string(64, 'a'),
       "0098ba824b5c16427bd7a1122a5a442a25ec644d"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    EXPECT_EQ(hex(judge::sha1(r.bytes)), r.digest);
  }
}

TEST(NameUuid, IsTheVersion5UuidOfTheName) {
  EXPECT_EQ(judge::name_uuid("korlane\nkorlane"), "4a6d61c4-26e9-5522-959f-a69ef6396c1a");
  EXPECT_EQ(judge::name_uuid("korlane\nKorlane"), "27f3e692-1024-514d-beb0-7d4663c6233c");
  EXPECT_EQ(judge::name_uuid(std::string(100, 'x')), "bc900202-8ff1-5fde-b265-e3345ead1242");
}

}  // namespace
