// The shared UTF-8 reader against an encoder written here from the standard's table, over every
// code point; and how far it skips over malformed bytes, by a table.
#include "keycodes.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The form of point in exactly length bytes, overlong when point needs fewer.
std::string encode(uint32_t point, int length) {
  if (length == 1) return std::string(1, char(point));
  const unsigned leads[] = {0, 0, 0xC0, 0xE0, 0xF0};
  std::string bytes(size_t(length), '\0');
  for (int i = length - 1; i > 0; --i, point >>= 6) bytes[size_t(i)] = char(0x80 | (point & 0x3F));
  bytes[0] = char(leads[length] | point);
  return bytes;
}

int shortestLength(uint32_t point) {
  return point < 0x80 ? 1 : point < 0x800 ? 2 : point < 0x10000 ? 3 : 4;
}

TEST(ReadUtf8, EveryScalarValueInItsShortestFormAndNoOtherForm) {
  for (uint32_t point = 1; point < 0x200000; ++point) {
    const bool surrogate = point >= 0xD800 && point <= 0xDFFF;
    for (int length = shortestLength(point); length <= 4; ++length) {
      const std::string bytes = encode(point, length);
      uint32_t read = 0;
      const int taken = readUtf8(bytes.c_str(), read);
      if (length == shortestLength(point) && !surrogate && point <= 0x10FFFF) {
        ASSERT_EQ(read, point);
        ASSERT_EQ(taken, length) << point;
      } else {
        ASSERT_EQ(read, MALFORMED_UTF8) << point << " in " << length << " bytes";
        ASSERT_GE(taken, 1);
        ASSERT_LT(taken, length);
      }
    }
  }
}

// A malformed sequence is skipped up to the first byte that cannot continue it, so that a
// character starting there is read next.
TEST(ReadUtf8, MalformedBytesAreSkippedUpToWhatMayFollow) {
  const struct {
    const char *bytes;
    int taken;
  } cases[] = {
      {"\x80", 1},          {"\xBF", 1},         {"\xC0\x80", 1},     {"\xC1\xBF", 1},
      {"\xF5\x80", 1},      {"\xFF", 1},         {"\xC3", 1},         {"\xC3y", 1},
      {"\xC3\xC3\xA9", 1},  {"\xE2\x82", 2},     {"\xE2\x82z", 2},    {"\xE0\x9F\xBF", 1},
      {"\xED\xA0\x80", 1},  {"\xF0\x8F\x80", 1}, {"\xF4\x90\x80", 1}, {"\xF0\x9F\x98", 3},
      {"\xF0\x9F\x98x", 3},
  };
  for (const auto &c : cases) {
    uint32_t point = 0;
    EXPECT_EQ(readUtf8(c.bytes, point), c.taken) << c.bytes;
    EXPECT_EQ(point, MALFORMED_UTF8) << c.bytes;
  }
}

}  // namespace
