// The listing's row layout: record numbers in full, the fields that fit, a field wider than
// the row cut to it, and the note on widths that disagree with the header.
#include "db/listing_layout.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace lv::db {
namespace {

FieldTable Widths(const std::vector<int>& widths) {
  FieldTable fields;
  for (int w : widths) fields.push_back(FieldInfo{.Name = "F", .Type = "C", .Width = w});
  return fields;
}

TEST(ListingLayout, RecordNumbersInFullAndDistinct) {
  EXPECT_EQ(RecordNumberWidth(0), 5);
  EXPECT_EQ(RecordNumberWidth(99999), 5);
  EXPECT_EQ(RecordNumberWidth(100000), 6);
  EXPECT_EQ(RecordNumberWidth(595470), 6);
  EXPECT_EQ(RecordNumberWidth(4294967295u), 10);
  EXPECT_EQ(RecordNumberText(7, 5), " 7   ");
  EXPECT_EQ(RecordNumberText(9999, 5), " 9999");
  EXPECT_EQ(RecordNumberText(10101, 5), "10101");
  EXPECT_EQ(RecordNumberText(10114, 5), "10114");
  EXPECT_EQ(RecordNumberText(7, 6), " 7    ");
  EXPECT_EQ(RecordNumberText(99999, 6), " 99999");
  EXPECT_EQ(RecordNumberText(595470, 6), "595470");
}

TEST(ListingLayout, FieldsThatFitAndAFieldWiderThanTheRow) {
  struct Case {
    std::vector<int> widths;
    int first;
    int number_width;
    int last;
    int cut;
  };
  const std::vector<Case> cases = {
      {{10, 10, 10}, 1, 5, 3, 0},  // total 38
      {{30, 30, 30}, 1, 5, 2, 0},  // 67 fits two
      {{30, 30, 30}, 2, 5, 3, 0},
      {{73}, 1, 5, 1, 0},   // exactly 79
      {{74}, 1, 5, 1, 73},  // alone too wide: cut to the 73 the row leaves
      {{254, 10}, 1, 5, 1, 73},
      {{10, 254}, 1, 5, 1, 0},  // the wide one waits for its turn as the first column
      {{10, 254}, 2, 5, 2, 73},
      {{73}, 1, 6, 1, 72},  // a wider number column leaves less
      {{}, 1, 5, 0, 0},
  };
  for (const Case& c : cases) {
    const Columns columns = ColumnsFrom(Widths(c.widths), c.first, c.number_width);
    EXPECT_EQ(columns.first, c.first);
    EXPECT_EQ(columns.last, c.last) << "widths from " << c.first << ", number " << c.number_width;
    EXPECT_EQ(columns.cut, c.cut) << "widths from " << c.first << ", number " << c.number_width;
  }
  EXPECT_TRUE(AllFieldsFit(Widths({10, 10, 10}), 5));
  EXPECT_FALSE(AllFieldsFit(Widths({74}), 5));
  EXPECT_FALSE(AllFieldsFit(Widths({30, 30, 30}), 5));
  // The sum 5 + 2 x 37 = 79 fits in the five-character column, not in a six-character one.
  EXPECT_TRUE(AllFieldsFit(Widths({36, 36}), 5));
  EXPECT_FALSE(AllFieldsFit(Widths({36, 36}), 6));
}

TEST(ListingLayout, TheWidthsNoticeFitsOneRow) {
  DatabaseInfo info;
  info.RecordLength = 48;
  info.HeaderRecordLength = 50;
  EXPECT_EQ(WidthsNotice(info),
            "Fields give 48-byte records where the header says 50; listed as 48.");
  info.RecordLength = 65535;
  info.HeaderRecordLength = 65535;
  EXPECT_LT(WidthsNotice(info).size(), 80u);
}

}  // namespace
}  // namespace lv::db
