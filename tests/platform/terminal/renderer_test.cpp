/*
 * Checks the escape sequences and text a renderer sends to a terminal to make it show a Screen. A
 * first Update draws everything, and later ones return just the difference from what the renderer
 * last sent, so many tests make one Update to settle that state and compare the bytes of the next.
 * A renderer therefore carries the terminal's cursor position and colours from one step to the
 * next, and the order of steps within a test matters. Tests of glyph choice look at the Frame from
 * ComposeFrame instead, which involves no such state. The later tests cover terminals with fewer
 * colours, no Unicode or too few rows.
 */
#include "platform/frontends/terminal/renderer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/cp437.h"
#include "platform/frontends/terminal/ascii.h"
#include "platform/screen.h"
#include "tests/support/text.h"

namespace lv::terminal {
namespace {

using test::Printable;

TEST(Renderer, FullDrawOfABlankScreen) {
  Screen screen;  // blanks, grey on black, cursor shown at 1, 1
  Renderer renderer;
  // Row 1 needs no move of its own because "\x1b[H" has just put the cursor there. Erasing with
  // "\x1b[80X" leaves the cursor where it is, so each later row starts with an absolute move.
  std::string expected = "\x1b[0m\x1b[2J\x1b[H\x1b[37;40m\x1b[80X";
  for (int row = 2; row <= 25; ++row) expected += "\x1b[" + std::to_string(row) + ";1H\x1b[80X";
  // The drawing leaves the cursor at row 25, so it goes back to the model's 1, 1 before it is
  // shown.
  expected += "\x1b[H\x1b[?25h";
  EXPECT_EQ(Printable(renderer.Update(screen)), Printable(expected));
  EXPECT_EQ(Printable(renderer.Update(screen)), "") << "nothing changed: nothing written";
}

// Blanks that end a row in one background are erased to the 80th column, never written (nor
// erased beyond it: a larger terminal's margin keeps the terminal's own colours).
TEST(Renderer, BlankRestOfARowIsErased) {
  Screen screen;
  screen.SetCursorVisible(false);
  // An attribute holds the foreground in its low four bits and the background in its high four:
  // 0x17 is foreground 7 on background 1, sent as 37;44.
  for (int column = 1; column <= 80; ++column) screen.PutCell(1, column, ' ', 0x17);
  screen.PutCell(1, 1, 'A', 0x17);
  screen.PutCell(1, 2, 'B', 0x17);
  Renderer renderer;
  std::string first = renderer.Update(screen);
  EXPECT_EQ(first.find("AB "), std::string::npos) << "no trailing space written";
  // Two letters leave 80 - 2 = 78 cells to erase.
  EXPECT_NE(first.find("\x1b[H\x1b[37;44mAB\x1b[78X"), std::string::npos) << Printable(first);

  // The expected bytes follow the cursor. The erase at column 2 leaves it there, so 58 forward
  // reaches 60; writing Z moves it to 61, so the next step goes back to column 60 and erases 60 to
  // 80, which is 21 cells. From 60, 20 forward reaches 80, where the last erase needs no move at
  // all.
  struct Case {
    const char* what;
    int column;
    std::uint8_t ch;
    std::uint8_t attr;
    const char* bytes;
  };
  // One after the other, each from where the one before left the terminal (cursor hidden).
  const Case cases[] = {
      {"the last letter blanked: erased from there", 2, ' ', 0x17, "\x1b[1;2H\x1b[44m\x1b[79X"},
      {"a letter far out in the tail: written, not erased", 60, 'Z', 0x17, "\x1b[58CZ"},
      {"the letter blanked again", 60, ' ', 0x17, "\x1b[60G\x1b[21X"},
      {"the last cell alone in another background: erased in that one", 80, ' ', 0x47,
       "\x1b[20C\x1b[41m\x1b[1X"},
      {"back in the row's background", 80, ' ', 0x17, "\x1b[44m\x1b[1X"},
      {"a blank's foreground shows nothing: no change", 40, ' ', 0x1e, ""},
  };
  // Screen and renderer are shared by the cases, so reordering or dropping one changes the bytes
  // expected of those after it.
  for (const Case& c : cases) {
    screen.PutCell(1, c.column, c.ch, c.attr);
    EXPECT_EQ(Printable(renderer.Update(screen)), Printable(c.bytes)) << c.what;
  }
}

TEST(Renderer, OneChangedCellWritesOnlyThatCell) {
  Screen screen;
  Renderer renderer;
  renderer.Update(screen);
  screen.PutCell(10, 20, 'X', 0x1e);  // yellow on blue
  // The closing "\x1b[H" returns the visible cursor to the model's 1, 1; tests that hide the
  // cursor expect no such return.
  EXPECT_EQ(Printable(renderer.Update(screen)), Printable("\x1b[10;20H\x1b[93;44mX\x1b[H"));
  // Back to grey on black: only the colours that change are set again.
  screen.PutCell(10, 20, 'Y', 0x17);
  EXPECT_EQ(Printable(renderer.Update(screen)), Printable("\x1b[10;20H\x1b[37mY\x1b[H"));
}

// Writing "b" leaves the cursor at column 7, where one space costs a single byte and a move at
// least three. After "c" it stands at column 9, so 31 forward reaches 40. A new row takes an
// absolute move.
TEST(Renderer, NeighbouringCellsNeedNoCursorMovement) {
  Screen screen;
  screen.SetCursorVisible(false);
  Renderer renderer;
  renderer.Update(screen);
  screen.PutCell(3, 5, 'a', 0x07);
  screen.PutCell(3, 6, 'b', 0x07);
  screen.PutCell(3, 8, 'c', 0x07);   // one unchanged cell between: written again, cheaper
  screen.PutCell(3, 40, 'd', 0x07);  // far: the cursor moves forward
  screen.PutCell(4, 1, 'e', 0x07);
  EXPECT_EQ(Printable(renderer.Update(screen)), Printable("\x1b[3;5Hab c\x1b[31Cd\x1b[4;1He"));
}

TEST(Renderer, CursorFollowsTheModel) {
  Screen screen;
  Renderer renderer;
  renderer.Update(screen);
  screen.MoveCursor(5, 7);
  EXPECT_EQ(Printable(renderer.Update(screen)), Printable("\x1b[5;7H"));
  screen.SetCursorVisible(false);
  // Hiding and showing are sent alone: the position 5, 7 was already sent and has not changed.
  EXPECT_EQ(Printable(renderer.Update(screen)), Printable("\x1b[?25l"));
  screen.SetCursorVisible(true);
  EXPECT_EQ(Printable(renderer.Update(screen)), Printable("\x1b[?25h"));
}

// After Invalidate the renderer no longer counts on what it sent before, so an unchanged screen
// gives the full draw again, reset and clear included.
TEST(Renderer, InvalidateDrawsEverythingAgain) {
  Screen screen;
  Renderer renderer;
  std::string first = renderer.Update(screen);
  renderer.Invalidate();
  EXPECT_EQ(Printable(renderer.Update(screen)), Printable(first));
}

// The two orders swap red and blue: PC 1 is blue and becomes 34, PC 4 is red and becomes 31.
// Colours 8 to 15 use the bright ranges from 90 and 100.
TEST(Renderer, AnsiColoursInPcOrder) {
  const int fg[16] = {30, 34, 32, 36, 31, 35, 33, 37, 90, 94, 92, 96, 91, 95, 93, 97};
  const int bg[16] = {40, 44, 42, 46, 41, 45, 43, 47, 100, 104, 102, 106, 101, 105, 103, 107};
  for (int pc = 0; pc < 16; ++pc) {
    EXPECT_EQ(ForegroundParam(ColourMode::kAnsi16, pc), std::to_string(fg[pc])) << "PC " << pc;
    EXPECT_EQ(BackgroundParam(ColourMode::kAnsi16, pc), std::to_string(bg[pc])) << "PC " << pc;
  }
}

TEST(Renderer, TrueColoursAreThePcPalette) {
  const std::pair<int, std::string> cases[] = {
      {0, "0;0;0"},     {1, "0;0;170"},     {4, "170;0;0"},
      {6, "170;85;0"},  {7, "170;170;170"}, {8, "85;85;85"},
      {9, "85;85;255"}, {14, "255;255;85"}, {15, "255;255;255"},
  };
  for (const auto& [pc, rgb] : cases) {
    EXPECT_EQ(ForegroundParam(ColourMode::kTrueColour, pc), "38;2;" + rgb) << "PC " << pc;
    EXPECT_EQ(BackgroundParam(ColourMode::kTrueColour, pc), "48;2;" + rgb) << "PC " << pc;
  }
  Screen screen;
  Renderer renderer({.colours = ColourMode::kTrueColour});
  renderer.Update(screen);
  screen.PutCell(1, 2, 'Z', 0x4e);
  // The changed cell is column 2 and the cursor is at column 1, so the blank in between is written
  // first, still in the old colours. Both new colours then go out in one escape: 0x4e is
  // foreground 14 on background 4.
  EXPECT_EQ(Printable(renderer.Update(screen)),
            Printable(" \x1b[38;2;255;255;85;48;2;170;0;0mZ\x1b[H"));
}

TEST(Renderer, CodePage437ShownAsUnicode) {
  const std::pair<std::uint8_t, std::string> cases[] = {
      {1, "\u263a"},   {3, "\u2665"}, {218, "\u250c"}, {196, "\u2500"},
      {177, "\u2592"}, {0, " "},      {130, "\u00e9"},
  };
  // A new screen and renderer for each code keep the expected bytes independent of the code
  // before.
  for (const auto& [code, utf8] : cases) {
    Screen screen;
    screen.SetCursorVisible(false);
    Renderer renderer;
    renderer.Update(screen);
    screen.PutCell(2, 2, code, 0x07);
    if (code == 0) {
      // A blank where a blank was: nothing to write.
      EXPECT_EQ(Printable(renderer.Update(screen)), "") << "code 0";
    } else {
      EXPECT_EQ(Printable(renderer.Update(screen)), Printable("\x1b[2;2H" + utf8))
          << "code " << int{code};
    }
  }
}

TEST(Renderer, NeverWritesRawControlBytes) {
  Screen screen;
  for (int code = 0; code < 256; ++code) {
    // Codes fill the rows from the top, 80 to a row, so a code is also its cell's index in the
    // frame: code 81 lands at row 2, column 2, which is frame[81].
    screen.PutCell(1 + code / 80, 1 + code % 80, static_cast<std::uint8_t>(code), 0x07);
  }
  Renderer renderer;
  std::string bytes = renderer.Update(screen);
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(bytes[i]);
    // ESC is the one control byte allowed. Bytes from 0x80 up pass because characters beyond ASCII
    // are sent as UTF-8.
    EXPECT_TRUE((c >= 0x20 && c != 0x7f) || c == 0x1b) << "byte " << int{c} << " at " << i;
  }
  Frame frame = ComposeFrame(screen);
  EXPECT_EQ(frame[0].ch, U' ') << "code 0";
  for (int code = 1; code < 256; ++code) {
    EXPECT_EQ(frame[code].ch, cp437::ToUnicode(static_cast<std::uint8_t>(code))) << code;
  }
}

TEST(Renderer, GraphicsAsBrailleDots) {
  Screen screen;
  screen.SetMode(2);  // 640 x 200, cells of 8 x 8 pixels
  // A braille character has 2 x 4 dots, so in an 8 x 8 cell each dot stands for 4 x 2 pixels, and
  // a single lit pixel is enough to raise it. Pixel 10, 3 is at 2, 3 within cell 1,2: left column,
  // second dot row, which is bit 0x02.
  PixelPlane& pixels = screen.Pixels();
  pixels.Set(0, 0, 1);      // cell 1,1: top-left dot
  pixels.Set(7, 7, 1);      // cell 1,1: bottom-right dot
  pixels.Set(8 + 2, 3, 1);  // cell 1,2: left column, second dot row
  for (int x = 16; x < 24; ++x) {
    for (int y = 0; y < 8; ++y) pixels.Set(x, y, 1);  // cell 1,3: all dots
  }
  Frame frame = ComposeFrame(screen);
  EXPECT_EQ(frame[0].ch, char32_t{0x2801 | 0x80});
  EXPECT_EQ(frame[1].ch, char32_t{0x2802});
  EXPECT_EQ(frame[2].ch, char32_t{0x28ff});
  EXPECT_EQ(frame[3].ch, U' ') << "no pixel: blank";
  EXPECT_EQ(frame[0].fg, 15) << "two-colour mode: white";
  EXPECT_EQ(frame[0].bg, 0);

  screen.MoveCursor(2, 1);
  screen.Write("Hi", false);
  frame = ComposeFrame(screen);
  EXPECT_EQ(frame[80].ch, U'H') << "text in a graphics mode shows as text";
  EXPECT_EQ(frame[81].ch, U'i');

  Renderer renderer;
  std::string bytes = renderer.Update(screen);
  EXPECT_NE(bytes.find("\u28ff"), std::string::npos);
  EXPECT_NE(bytes.find("\x1b[?25l"), std::string::npos) << "no cursor in graphics modes";
}

// Each 8 x 8 model cell is split into two terminal cells of 4 x 8 pixels, so a dot covers 2 x 2.
// Pixel 7, 0 is at 3, 0 within the right half: the top right dot, bit 0x08. The halves can have
// different colours.
TEST(Renderer, FortyColumnModesSpanTwoTerminalCells) {
  Screen screen;
  screen.SetMode(1);             // 320 x 200, 40 columns
  screen.Pixels().Set(0, 0, 1);  // left half of model cell 1
  screen.Pixels().Set(7, 0, 2);  // right half
  Frame frame = ComposeFrame(screen);
  EXPECT_EQ(frame[0].ch, char32_t{0x2801});
  EXPECT_EQ(frame[1].ch, char32_t{0x2808});
  EXPECT_EQ(frame[0].fg, 11) << "four-colour palette: cyan";
  EXPECT_EQ(frame[1].fg, 13) << "four-colour palette: magenta";
}

TEST(Renderer, BrailleOfEmptyRectangle) {
  PixelPlane pixels(16, 16);
  // BrailleOf gives the empty pattern 0x2800 here, not a space; it is in the composed frame that a
  // cell without pixels becomes a space.
  EXPECT_EQ(BrailleOf(pixels, 0, 0, 8, 8), char32_t{0x2800});
  EXPECT_EQ(BrailleOf(pixels, 100, 100, 8, 8), char32_t{0x2800}) << "off the plane";
}

}  // namespace
}  // namespace lv::terminal

namespace lv::terminal {
namespace {

// The SGR parameters of every escape "ESC [ … m" in the bytes.
std::vector<std::string> SgrParams(const std::string& bytes) {
  // "\x1b[1;27m" gives "1" and "27". Parameters stay strings, and an escape with an empty body
  // would give one empty string.
  std::vector<std::string> params;
  for (std::size_t at = bytes.find("\x1b["); at != std::string::npos;
       at = bytes.find("\x1b[", at + 1)) {
    std::size_t end = at + 2;
    while (end < bytes.size() && ((bytes[end] >= '0' && bytes[end] <= '9') || bytes[end] == ';'))
      ++end;
    // Escapes that end in another letter, such as moves and erases, are skipped; so is
    // "\x1b[?25h", where the scan stops at the question mark.
    if (end >= bytes.size() || bytes[end] != 'm') continue;
    const std::string body = bytes.substr(at + 2, end - at - 2);
    std::size_t start = 0;
    for (;;) {
      const std::size_t semi = body.find(';', start);
      params.push_back(body.substr(start, semi == std::string::npos ? semi : semi - start));
      if (semi == std::string::npos) break;
      start = semi + 1;
    }
  }
  return params;
}

// A screen with every attribute, each on a cell with a letter and on a blank one.
Screen EveryAttribute() {
  Screen screen;
  for (int attr = 0; attr < 256; ++attr) {
    // Forty attributes fit a row at two cells each: attribute 39 takes columns 79 and 80, and
    // attribute 255 ends up in row 7 at columns 31 and 32.
    const int row = 1 + attr / 40;
    const int column = 1 + (attr % 40) * 2;
    screen.PutCell(row, column, 'A', static_cast<std::uint8_t>(attr));
    screen.PutCell(row, column + 1, ' ', static_cast<std::uint8_t>(attr));
  }
  return screen;
}

TEST(Renderer, The256ColourPaletteGivesThePcColoursItsFixedOnes) {
  // The nearest of the cube and the greys: the first 16 are each terminal's own.
  const int expected[16] = {16,  19, 34, 37, 124, 127, 130, 248,
                            240, 63, 83, 87, 203, 207, 227, 231};
  // Colours from 16 up form a cube numbered 16 + 36r + 6g + b, followed by greys. Brown, 170;85;0,
  // is nearest to cube steps 3, 1, 0: 16 + 108 + 6 = 130.
  for (int pc = 0; pc < 16; ++pc) {
    EXPECT_EQ(PaletteColourOfPc(pc), expected[pc]) << "PC " << pc;
    EXPECT_EQ(ForegroundParam(ColourMode::k256, pc), "38;5;" + std::to_string(expected[pc]));
    EXPECT_EQ(BackgroundParam(ColourMode::k256, pc), "48;5;" + std::to_string(expected[pc]));
  }
  EXPECT_EQ(PaletteColourOfPc(6), 130) << "brown #AA5500, not the terminal's yellow";
  Screen screen;
  Renderer renderer({.colours = ColourMode::k256});
  renderer.Update(screen);
  screen.PutCell(1, 2, 'Z', 0x6e);  // yellow on brown
  EXPECT_EQ(Printable(renderer.Update(screen)), Printable(" \x1b[38;5;227;48;5;130mZ\x1b[H"));
}

TEST(Renderer, WithoutColourOnlyBoldAndReverseVideo) {
  Renderer renderer({.colours = ColourMode::kNone});
  const std::string bytes = renderer.Update(EveryAttribute());
  // 1 and 22 turn bold on and off, 7 and 27 reverse video, and 0 resets both; a colour parameter
  // from any of the 256 attributes would fail here.
  for (const std::string& param : SgrParams(bytes)) {
    EXPECT_TRUE(param == "0" || param == "1" || param == "22" || param == "7" || param == "27")
        << "SGR " << param;
  }
  struct Case {
    std::uint8_t attr;
    const char* what;
    bool reversed;
    bool bold;
  };
  const Case cases[] = {
      {0x07, "grey on black: the screen", false, false},
      {0x70, "black on grey: a window, the highlight bar", true, false},
      {0x1f, "white on blue: a screen in the sample colours", false, true},
      {0x0f, "white on black", false, true},
      {0x30, "black on cyan", true, false},
      {0x6e, "yellow on brown", false, true},
      {0x7f, "white on grey: the white is lighter", false, true},
  };
  for (const Case& c : cases) {
    Screen screen;
    screen.PutCell(1, 1, 'Q', c.attr);
    const Glyph glyph = ComposeFrame(screen, {.colours = ColourMode::kNone})[0];
    EXPECT_EQ(ShownReversed(c.attr & 15, c.attr >> 4), c.reversed) << c.what;
    // Without colour, a composed glyph carries reverse video as background 7 and bold as
    // foreground 15. The attribute's own background is not simply copied: 0x7f has background 7
    // but must not come out reversed.
    EXPECT_EQ(glyph.bg == 7, c.reversed) << c.what;
    EXPECT_EQ(glyph.fg == 15, c.bold) << c.what;
  }
  Screen screen;
  screen.SetCursorVisible(false);
  Renderer plain({.colours = ColourMode::kNone});
  plain.Update(screen);
  screen.PutCell(3, 3, 'B', 0x70);
  screen.PutCell(3, 4, 'C', 0x0f);
  // Going from B to C turns bold on and reverse off in one escape, sending just what differs
  // between the two cells.
  EXPECT_EQ(Printable(plain.Update(screen)), Printable("\x1b[3;3H\x1b[7mB\x1b[1;27mC"));
}

TEST(Renderer, ReverseVideoBlanksAreWrittenNotErased) {
  // An erase gives the terminal's own background, never reverse video.
  Screen screen;
  screen.SetCursorVisible(false);
  for (int column = 1; column <= 80; ++column) screen.PutCell(2, column, ' ', 0x70);
  Renderer renderer({.colours = ColourMode::kNone});
  const std::string bytes = renderer.Update(screen);
  EXPECT_NE(bytes.find("\x1b[2;1H\x1b[7m" + std::string(80, ' ')), std::string::npos)
      << Printable(bytes);
}

TEST(Renderer, AsciiCharsetSendsNothingAboveAscii) {
  Screen screen;
  for (int code = 0; code < 256; ++code) {
    screen.PutCell(1 + code / 80, 1 + code % 80, static_cast<std::uint8_t>(code), 0x1e);
  }
  const RenderOptions ascii{.charset = Charset::kAscii};
  Renderer renderer(ascii);
  // The loop variable is unsigned so that a UTF-8 byte counts as 0x80 or more; as a signed char it
  // would be negative and pass.
  for (unsigned char c : renderer.Update(screen)) EXPECT_LT(c, 0x80);
  const Frame frame = ComposeFrame(screen, ascii);
  for (int code = 1; code < 256; ++code) {
    EXPECT_EQ(frame[code].ch, static_cast<char32_t>(AsciiOf(static_cast<std::uint8_t>(code))))
        << code;
  }
  EXPECT_EQ(frame[0].ch, U' ');
}

TEST(Renderer, GraphicsAsHalfBlocksOrAsciiShading) {
  Screen screen;
  screen.SetMode(9);  // 640 x 350, 16 colours, cells of 8 x 14
  PixelPlane& pixels = screen.Pixels();
  // Fills pixel rows y0 up to but not including y1 across one cell of the top text row. With cells
  // 14 pixels high, 0 to 7 is the upper half and 7 to 14 the lower.
  const auto fill = [&](int cell, int y0, int y1, std::uint8_t colour) {
    for (int y = y0; y < y1; ++y) {
      for (int x = cell * 8; x < cell * 8 + 8; ++x) pixels.Set(x, y, colour);
    }
  };
  fill(0, 0, 7, 4);          // top half red
  fill(1, 7, 14, 2);         // bottom half green
  fill(2, 0, 14, 1);         // all blue
  fill(3, 0, 7, 4);          // red over
  fill(3, 7, 14, 1);         // blue
  pixels.Set(4 * 8, 0, 14);  // one pixel
  fill(5, 0, 5, 3);          // 40 of 112 pixels
  struct Case {
    int cell;
    Glyph blocks;
    Glyph ascii;
  };
  const Case cases[] = {
      {0, {U'▀', 4, 0}, {U':', 4, 0}},   {1, {U'▄', 2, 0}, {U':', 2, 0}},
      {2, {U'█', 1, 0}, {U'#', 1, 0}},   {3, {U'▀', 4, 1}, {U'#', 4, 0}},
      {4, {U'▀', 14, 0}, {U'.', 14, 0}}, {5, {U'▀', 3, 0}, {U':', 3, 0}},
      {6, {U' ', 15, 0}, {U' ', 15, 0}},
  };
  const Frame blocks = ComposeFrame(screen, {.graphics = Graphics::kBlocks});
  const Frame ascii =
      ComposeFrame(screen, {.charset = Charset::kAscii, .graphics = Graphics::kBlocks});
  // In blocks one lit pixel is enough to fill its half, as cell 4 shows. ASCII goes by how much of
  // the cell is lit: '.' for 1 pixel, ':' for 40 or 56 of 112, '#' for all. It shows one colour on
  // black, so cell 3 loses its blue.
  for (const Case& c : cases) {
    EXPECT_EQ(blocks[c.cell], c.blocks) << "cell " << c.cell << " in blocks";
    EXPECT_EQ(ascii[c.cell], c.ascii) << "cell " << c.cell << " in ASCII";
  }
}

// At 24 rows the terminal shows the model's rows but one; the cursor lands where the model has
// it.
TEST(Renderer, TwentyFourRowsLeaveOneOut) {
  Screen screen;
  // Each row starts with its own letter, A for row 1 to Y for row 25, so the bytes tell which
  // model row landed where.
  for (int row = 1; row <= 25; ++row)
    screen.PutCell(row, 1, static_cast<std::uint8_t>('@' + row), 7);
  screen.MoveCursor(20, 5);
  Renderer renderer;
  // The second argument is the model row to leave out; rows below it move up by one on the
  // terminal.
  std::string bytes = renderer.Update(screen, 10);
  EXPECT_NE(bytes.find("\x1b[9;1HI"), std::string::npos) << Printable(bytes);
  EXPECT_NE(bytes.find("\x1b[10;1HK"), std::string::npos) << "row 11 on the terminal's row 10";
  EXPECT_NE(bytes.find("\x1b[24;1HY"), std::string::npos) << "row 25 on the last";
  // A cursor move ends in H, so "HJ" would be a row starting with J.
  EXPECT_EQ(bytes.find("HJ"), std::string::npos) << "row 10 not shown";
  EXPECT_EQ(bytes.find("\x1b[25;"), std::string::npos) << "nothing below row 24";
  EXPECT_TRUE(bytes.ends_with("\x1b[19;5H\x1b[?25h")) << Printable(bytes);
  // Another row left out: only the rows between move.
  bytes = renderer.Update(screen, 12);
  // Terminal rows 10 and 11 held K and L and now hold J and K. From row 12 on, the terminal shows
  // model row 13 and below both times, so nothing is sent there, and the cursor's model row 20 is
  // still terminal row 19.
  EXPECT_EQ(Printable(bytes), Printable("\x1b[10;1HJ\x1b[11;1HK\x1b[19;5H"));
}

}  // namespace
}  // namespace lv::terminal
