// The blank rule takes a byte in any of the forms the tools hold it in.
#include "text_bytes.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(TextBytes, BlanksAreTheBytesFromZeroTo32) {
  for (int byte = 0; byte <= 255; ++byte) {
    SCOPED_TRACE("byte " + std::to_string(byte));
    bool blank = byte <= 32;
    EXPECT_EQ(dos::is_blank(byte), blank);
    EXPECT_EQ(dos::is_blank(static_cast<unsigned char>(byte)), blank);
    EXPECT_EQ(dos::is_blank(static_cast<char>(byte)), blank);
    EXPECT_EQ(dos::is_blank(static_cast<signed char>(byte)), blank);
  }
  EXPECT_FALSE(dos::is_blank(-1)) << "the end of a file is no blank";
}

}  // namespace
