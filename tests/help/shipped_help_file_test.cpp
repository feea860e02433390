// The help file that ships with the package: plain text that the window shows without wrapping,
// and that explains every item of the menu as the menu names it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "help/help_text.h"
#include "help/viewer.h"
#include "tests/support/driver.h"

namespace lv::test {
namespace {

const std::string kHelpFile = std::string(LV_SOURCE_DIR) + "/run/lumavero.hlp";

TEST(ShippedHelpFile, PlainAsciiInCrLfLinesThatFitTheWindow) {
  const std::string bytes = ReadFile(kHelpFile);
  ASSERT_FALSE(bytes.empty()) << kHelpFile;
  int line = 1;
  std::size_t start = 0;
  while (start < bytes.size()) {
    const std::size_t end = bytes.find("\r\n", start);
    ASSERT_NE(end, std::string::npos) << "line " << line << " does not end in CR LF";
    const std::string text = bytes.substr(start, end - start);
    EXPECT_LE(text.size(), help::kTextWidth) << "line " << line << ": " << text;
    for (unsigned char c : text)
      EXPECT_TRUE(c >= 32 && c < 127) << "line " << line << " holds the byte " << int{c};
    start = end + 2;
    ++line;
  }
  EXPECT_EQ(help::LayOutHelpText(bytes, help::kTextWidth), help::HelpLines(bytes))
      << "no line is wrapped";
}

// The built-in items as the running program's menu shows them, between the frame's borders.
std::vector<std::string> MenuItemsOnScreen() {
  TempDir dir;
  dir.Write("LVMENU.INI", "LVSIMU,\"Data Generation and Simulations\"\r\n");
  const RunResult run = RunLvsimu(dir.path(), "{snap menu}{Esc}");
  const Snapshot& menu = run.Snap("menu");
  std::vector<std::string> items;
  for (int row = 2; row <= 24; ++row) {
    const std::string text = menu.Text(row);
    const std::size_t left = text.find("│ ");
    if (left == std::string::npos) continue;
    std::string item = text.substr(left + std::string("│ ").size());
    item = item.substr(0, item.find("│"));
    while (!item.empty() && item.back() == ' ') item.pop_back();
    if (item.size() > 2 && item[0] >= 'A' && item[0] <= 'F' && item[1] == ')')
      items.push_back(item);
  }
  return items;
}

TEST(ShippedHelpFile, ExplainsEveryItemOfTheMenu) {
  const std::vector<std::string> items = MenuItemsOnScreen();
  ASSERT_EQ(items.size(), 6u) << "items A to F";
  const std::string bytes = ReadFile(kHelpFile);
  for (const std::string& item : items)
    EXPECT_NE(bytes.find(item), std::string::npos) << "the help does not name \"" << item << "\"";
}

}  // namespace
}  // namespace lv::test
