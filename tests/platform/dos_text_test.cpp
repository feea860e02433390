#include "platform/dos_text.h"

#include <gtest/gtest.h>

#include <string>

namespace lv::dos_text {
namespace {

TEST(DosText, UpperCaseIsAsciiOnly) {
  // Code page 437 letters above 127 (here a-umlaut, 0x84) keep their codes whatever the host's
  // locale would make of the byte.
  EXPECT_EQ(AsciiUpper(std::string("az{}@[\x84\x81 Zq")), "AZ{}@[\x84\x81 ZQ");
  EXPECT_EQ(AsciiUpper('`'), '`');
  EXPECT_EQ(AsciiUpper('{'), '{');
}

TEST(DosText, CentringRoundsAHalfToTheEvenColumn) {
  struct Case {
    std::size_t length;
    int column;
  };
  for (const Case& c : {Case{0, 40}, Case{31, 24}, Case{33, 24}, Case{35, 22}, Case{80, 0},
                        Case{81, 0}, Case{90, -5}})
    EXPECT_EQ(CentredColumn(c.length), c.column) << c.length;
}

TEST(DosText, PadToNeverCutsAndFitToDoes) {
  EXPECT_EQ(PadTo("abc", 5), "abc  ");
  EXPECT_EQ(PadTo("abcdef", 5), "abcdef");
  EXPECT_EQ(FitTo("abc", 5), "abc  ");
  EXPECT_EQ(FitTo("abcdef", 5), "abcde");
}

TEST(DosText, MessageBoxLeftDividesTowardsZero) {
  EXPECT_EQ(MessageBoxLeft(20), 24);
  EXPECT_EQ(MessageBoxLeft(21), 23);  // 47 / 2
  EXPECT_EQ(MessageBoxLeft(69), 0);   // -1 / 2 is 0, not -1
  EXPECT_EQ(MessageBoxLeft(71), -1);
}

}  // namespace
}  // namespace lv::dos_text
