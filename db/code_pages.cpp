/*
 * Finds the code page that a table's language driver byte names and turns stored text into code
 * page 437 screen codes, one byte for one byte. OfLanguageDriver goes from the driver byte to a
 * page number, then to that page's table. ScreenCodes converts the tables once, in the order of
 * kTables, so one index serves both. A CodePage keeps a pointer into that shared result, which
 * ToScreen reads for bytes from 0x80 up.
 */
#include "db/code_pages.h"

#include <array>
#include <vector>

#include "platform/cp437.h"

namespace lv::db {

namespace {

struct CodePageTable {
  int number;
  std::array<char16_t, 128> upper;  // code points of bytes 0x80..0xFF; 0: undefined
};

const CodePageTable kTables[] = {
#include "db/code_page_tables.inc"
};

// The language drivers of dBASE IV, FoxPro and Visual FoxPro with the code page each names.
struct Driver {
  std::uint8_t byte;
  int page;
};
// A page named here without an entry in kTables, and not 437 or a double-byte page, ends up shown
// as stored.
constexpr Driver kDrivers[] = {
    {0x01, 437},   {0x02, 850},   {0x03, 1252}, {0x04, 10000}, {0x08, 865},  {0x09, 437},
    {0x0A, 850},   {0x0B, 437},   {0x0D, 437},  {0x0E, 850},   {0x0F, 437},  {0x10, 850},
    {0x11, 437},   {0x12, 850},   {0x13, 932},  {0x14, 850},   {0x15, 437},  {0x16, 850},
    {0x17, 865},   {0x18, 437},   {0x19, 437},  {0x1A, 850},   {0x1B, 437},  {0x1C, 863},
    {0x1D, 850},   {0x1F, 852},   {0x22, 852},  {0x23, 852},   {0x24, 860},  {0x25, 850},
    {0x26, 866},   {0x37, 850},   {0x40, 852},  {0x4D, 936},   {0x4E, 949},  {0x4F, 950},
    {0x50, 874},   {0x57, 1252},  {0x58, 1252}, {0x59, 1252},  {0x64, 852},  {0x65, 866},
    {0x66, 865},   {0x67, 861},   {0x6A, 737},  {0x6B, 857},   {0x78, 950},  {0x79, 949},
    {0x7A, 936},   {0x7B, 932},   {0x7C, 874},  {0x7D, 1255},  {0x7E, 1256}, {0x96, 10007},
    {0x97, 10029}, {0x98, 10006}, {0xC8, 1250}, {0xC9, 1251},  {0xCA, 1254}, {0xCB, 1253},
};

bool IsDoubleByte(int page) { return page == 932 || page == 936 || page == 949 || page == 950; }

// The screen codes of each table's upper half, worked out once.
const std::vector<std::array<std::uint8_t, 128>>& ScreenCodes() {
  // Built on the first call and never changed afterwards, so the pointers that CodePage objects
  // hold into it stay valid.
  static const std::vector<std::array<std::uint8_t, 128>> kCodes = [] {
    std::vector<std::array<std::uint8_t, 128>> all;
    for (const CodePageTable& table : kTables) {
      std::array<std::uint8_t, 128> screen{};
      for (std::size_t i = 0; i < table.upper.size(); ++i) {
        const char16_t point = table.upper[i];
        screen[i] =
            point == 0
                ? static_cast<std::uint8_t>(kMissingGlyph)
                : cp437::FromUnicode(point).value_or(static_cast<std::uint8_t>(kMissingGlyph));
      }
      all.push_back(screen);
    }
    return all;
  }();
  return kCodes;
}

}  // namespace

CodePage CodePage::OfLanguageDriver(std::uint8_t driver) {
  CodePage page;
  for (const Driver& d : kDrivers) {
    if (d.byte != driver) continue;
    page.number_ = d.page;
    if (d.page == 437) return page;
    if (IsDoubleByte(d.page)) {
      page.kind_ = Kind::kDoubleByte;
      return page;
    }
    for (std::size_t i = 0; i < std::size(kTables); ++i) {
      if (kTables[i].number == d.page) {
        page.kind_ = Kind::kSingleByte;
        page.upper_ = ScreenCodes()[i].data();
        return page;
      }
    }
  }
  // A fresh object, not page: number_ may already hold a page that has no table, and text shown as
  // stored must report 437.
  return CodePage{};
}

std::string CodePage::ToScreen(std::string_view stored) const {
  std::string screen(stored);
  if (kind_ == Kind::kAsStored) return screen;
  for (char& c : screen) {
    const auto byte = static_cast<std::uint8_t>(c);
    if (byte < 0x80) continue;
    // For example, byte 0xE9 in code page 1252 is é; entry 0x69 of the upper half holds 0x82, its
    // code page 437 code.
    c = kind_ == Kind::kSingleByte ? static_cast<char>(upper_[byte - 0x80]) : kMissingGlyph;
  }
  return screen;
}

}  // namespace lv::db
