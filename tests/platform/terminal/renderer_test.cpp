#include "platform/frontends/terminal/renderer.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/cp437.h"
#include "platform/screen.h"

namespace lv::terminal {
namespace {

std::string Printable(const std::string& bytes) {
  std::string out;
  for (unsigned char c : bytes) {
    if (c == 0x1b) {
      out += "\\e";
    } else if (c < 0x20 || c == 0x7f) {
      out += "\\x" + std::string(1, "0123456789abcdef"[c >> 4]) + "0123456789abcdef"[c & 15];
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

TEST(Renderer, FullDrawOfABlankScreen) {
  Screen screen;  // blanks, grey on black, cursor shown at 1, 1
  Renderer renderer;
  std::string expected = "\x1b[0m\x1b[2J\x1b[H\x1b[37;40m\x1b[K";
  for (int row = 2; row <= 25; ++row) expected += "\x1b[" + std::to_string(row) + ";1H\x1b[K";
  expected += "\x1b[H\x1b[?25h";
  EXPECT_EQ(Printable(renderer.Update(screen)), Printable(expected));
  EXPECT_EQ(Printable(renderer.Update(screen)), "") << "nothing changed: nothing written";
}

// Blanks that end a row in one background are erased to the end of the row, never written.
TEST(Renderer, BlankRestOfARowIsErased) {
  Screen screen;
  screen.SetCursorVisible(false);
  for (int column = 1; column <= 80; ++column) screen.PutCell(1, column, ' ', 0x17);
  screen.PutCell(1, 1, 'A', 0x17);
  screen.PutCell(1, 2, 'B', 0x17);
  Renderer renderer;
  std::string first = renderer.Update(screen);
  EXPECT_EQ(first.find("AB "), std::string::npos) << "no trailing space written";
  EXPECT_NE(first.find("\x1b[H\x1b[37;44mAB\x1b[K"), std::string::npos) << Printable(first);

  struct Case {
    const char* what;
    int column;
    std::uint8_t ch;
    std::uint8_t attr;
    const char* bytes;
  };
  // One after the other, each from where the one before left the terminal (cursor hidden).
  const Case cases[] = {
      {"the last letter blanked: erased from there", 2, ' ', 0x17, "\x1b[1;2H\x1b[44m\x1b[K"},
      {"a letter far out in the tail: written, not erased", 60, 'Z', 0x17, "\x1b[58CZ"},
      {"the letter blanked again", 60, ' ', 0x17, "\x1b[60G\x1b[K"},
      {"the last cell alone in another background: erased in that one", 80, ' ', 0x47,
       "\x1b[20C\x1b[41m\x1b[K"},
      {"back in the row's background", 80, ' ', 0x17, "\x1b[44m\x1b[K"},
      {"a blank's foreground shows nothing: no change", 40, ' ', 0x1e, ""},
  };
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
  EXPECT_EQ(Printable(renderer.Update(screen)), Printable("\x1b[10;20H\x1b[93;44mX\x1b[H"));
  // Back to grey on black: only the colours that change are set again.
  screen.PutCell(10, 20, 'Y', 0x17);
  EXPECT_EQ(Printable(renderer.Update(screen)), Printable("\x1b[10;20H\x1b[37mY\x1b[H"));
}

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
  EXPECT_EQ(Printable(renderer.Update(screen)), Printable("\x1b[?25l"));
  screen.SetCursorVisible(true);
  EXPECT_EQ(Printable(renderer.Update(screen)), Printable("\x1b[?25h"));
}

TEST(Renderer, InvalidateDrawsEverythingAgain) {
  Screen screen;
  Renderer renderer;
  std::string first = renderer.Update(screen);
  renderer.Invalidate();
  EXPECT_EQ(Printable(renderer.Update(screen)), Printable(first));
}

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
  Renderer renderer(ColourMode::kTrueColour);
  renderer.Update(screen);
  screen.PutCell(1, 2, 'Z', 0x4e);
  EXPECT_EQ(Printable(renderer.Update(screen)),
            Printable(" \x1b[38;2;255;255;85;48;2;170;0;0mZ\x1b[H"));
}

TEST(Renderer, ColourModeFromColorterm) {
  EXPECT_EQ(ColourModeFromEnvironment("truecolor"), ColourMode::kTrueColour);
  EXPECT_EQ(ColourModeFromEnvironment("24bit"), ColourMode::kTrueColour);
  EXPECT_EQ(ColourModeFromEnvironment(nullptr), ColourMode::kAnsi16);
  EXPECT_EQ(ColourModeFromEnvironment(""), ColourMode::kAnsi16);
  EXPECT_EQ(ColourModeFromEnvironment("yes"), ColourMode::kAnsi16);
}

TEST(Renderer, CodePage437ShownAsUnicode) {
  const std::pair<std::uint8_t, std::string> cases[] = {
      {1, "\u263a"},   {3, "\u2665"}, {218, "\u250c"}, {196, "\u2500"},
      {177, "\u2592"}, {0, " "},      {130, "\u00e9"},
  };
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
    screen.PutCell(1 + code / 80, 1 + code % 80, static_cast<std::uint8_t>(code), 0x07);
  }
  Renderer renderer;
  std::string bytes = renderer.Update(screen);
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(bytes[i]);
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
  EXPECT_EQ(BrailleOf(pixels, 0, 0, 8, 8), char32_t{0x2800});
  EXPECT_EQ(BrailleOf(pixels, 100, 100, 8, 8), char32_t{0x2800}) << "off the plane";
}

}  // namespace
}  // namespace lv::terminal
