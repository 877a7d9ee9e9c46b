// WPT waypoint texts.
#include <gtest/gtest.h>

#include "formats/wpt_writer.h"

namespace sondrex {
namespace {

// Adjacent literals join into one string, so the four lines and their CRLF endings are compared
// byte for byte.
TEST(WptWriter, HeaderLines) {
  EXPECT_EQ(WptHeader(),
            "OziExplorer Waypoint File Version 1.1\r\n"
            "WGS 84\r\n"
            "Reserved 2\r\n"
            "garmin\r\n");
}

// The kind decides three fields of the record: symbol, pointer direction and background colour.
// Relief gives 70, 0 and 65535, Fish gives 23, 2 and 16776960. The colour is right-aligned in ten
// characters, while the number is written without padding, and the description keeps its trailing
// blank before the comma.
TEST(WptWriter, ReliefAndFishRecordsByteForByte) {
  struct Case {
    int32_t number;
    WptKind kind;
    const char* description;
    const char* expected;
  } cases[] = {
      {0, WptKind::Relief, "1234 4.8 km/h ",
       "0,3.45,  55.751234567,  37.501234567,41569.5000000, 70, 0, 3,         0,     65535,#1234 "
       "4.8 km/h , 0, 0,    0,     -0, 6, 0,17,0,10.0,2,,,,240\r\n"},
      {-1, WptKind::Fish, "77 ",
       "-1,3.45,  55.751234567,  37.501234567,41569.5000000, 23, 0, 3,         0,  16776960,#77 "
       ", 2, 0,    0,     -0, 6, 0,17,0,10.0,2,,,,240\r\n"},
      {12, WptKind::Relief, "9 12.1 mph ",
       "12,3.45,  55.751234567,  37.501234567,41569.5000000, 70, 0, 3,         0,     65535,#9 "
       "12.1 mph , 0, 0,    0,     -0, 6, 0,17,0,10.0,2,,,,240\r\n"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(WptRecord(c.number, "3.45", "55.751234567", "37.501234567", c.kind, c.description),
              c.expected);
}

TEST(WptWriter, RequestCodesAreTheBackgroundColours) {
  // One variable serves both lookups, so the second must overwrite Relief with Fish. ASSERT_TRUE
  // ends the test before a kind is read that was not found.
  WptKind kind{};
  ASSERT_TRUE(WptKindOf(65535, kind));
  EXPECT_EQ(kind, WptKind::Relief);
  EXPECT_EQ(WptStyleOf(kind).symbol, 70);
  EXPECT_EQ(WptStyleOf(kind).pointerDirection, 0);
  EXPECT_EQ(WptStyleOf(kind).backColour, 65535);
  ASSERT_TRUE(WptKindOf(16776960, kind));
  EXPECT_EQ(kind, WptKind::Fish);
  EXPECT_EQ(WptStyleOf(kind).symbol, 23);
  EXPECT_EQ(WptStyleOf(kind).pointerDirection, 2);
  EXPECT_EQ(WptStyleOf(kind).backColour, 16776960);
  EXPECT_FALSE(WptKindOf(0, kind));
  EXPECT_FALSE(WptKindOf(255, kind));
}

}  // namespace
}  // namespace sondrex
