// The picture the screen-picture key writes of the program's own screens (the menu, each
// demonstration's plot) is the window's frame of that screen, pixel for pixel, and other
// programs read it.
#include <gtest/gtest.h>

#include <unistd.h>

#include <array>
#include <cstdio>
#include <memory>

#include "platform/raster/frame.h"
#include "platform/raster/gzip_file.h"
#include "platform/raster/png_pictures.h"
#include "tests/platform/raster/png_decode.h"
#include "tests/platform/raster/psf_fixture.h"
#include "tests/support/driver.h"

namespace lv {
namespace {

// The PNG writer of the programs, with the frame the window would show at each picture drawn
// beside it: the raster library's frame of the screen, with the same fonts.
class WithWindowFrames : public PictureWriter {
 public:
  // The reader is set up before the body runs because LoadFontSet already needs it there. The
  // error text is not looked at: a failed load shows only as an empty fonts_.
  explicit WithWindowFrames(const std::string& font_folder)
      : read_([](const std::string& path) { return raster::ReadGzipFile(path); }),
        pictures_(raster::ConsoleFontPngPictures(font_folder)) {
    std::string error;
    fonts_ = raster::LoadFontSet(font_folder, read_, error);
  }

  // One frame is pushed for each call, even when no fonts were loaded, so frames.size() counts the
  // pictures asked for. It is pushed before the real writer runs, so a Save that throws is counted
  // too.
  void Save(const Screen& screen, FileSystem& files, const std::string& folder) override {
    raster::Frame frame;
    if (fonts_) raster::RenderFrame(screen, *fonts_, frame);
    frames.push_back(std::move(frame));
    pictures_->Save(screen, files, folder);
  }

  std::vector<raster::Frame> frames;

 private:
  raster::FontReader read_;
  std::shared_ptr<PictureWriter> pictures_;
  std::optional<raster::FontSet> fonts_;
};

// What ImageMagick's identify reads in the file: "WIDTH HEIGHT FORMAT", or "" when it fails.
std::string Identify(const std::string& path) {
  // The format holds no line end, so the output can be compared directly with a text such as "640
  // 400 PNG". Messages on the error stream are dropped, and a failing run simply leaves the output
  // empty.
  const std::string command = "identify -format '%w %h %m' '" + path + "' 2>/dev/null";
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return "";
  std::string out;
  std::array<char, 256> buffer;
  while (std::fgets(buffer.data(), buffer.size(), pipe) != nullptr) out += buffer.data();
  ::pclose(pipe);
  return out;
}

bool HaveIdentify() { return ::access("/usr/bin/identify", X_OK) == 0; }

class ScreenPicturesTest : public ::testing::Test {
 protected:
  ScreenPicturesTest() {
    // The font has to be in its folder before WithWindowFrames is made, because that constructor
    // loads it.
    fonts_.Write("default8x16.psf.gz",
                 raster::testing::MakePsf1(16, raster::testing::EveryCodePage437Glyph(16)));
    dir_.Write("LVMENU.INI", "LVSTAT,\"Descriptive Statistics\"\r\n");
    pictures_ = std::make_shared<WithWindowFrames>(fonts_.path());
  }

  // Runs within one test share dir_ and pictures_, so pictures and frames of an earlier run are
  // still there in the next one.
  test::RunResult Run(const std::string& keys) {
    test::RunOptions options;
    options.pictures = pictures_;
    return test::RunLvsimu(dir_.path(), keys, options);
  }

  test::TempDir fonts_;
  test::TempDir dir_;
  std::shared_ptr<WithWindowFrames> pictures_;
};

TEST_F(ScreenPicturesTest, EachScreenIsPicturedAsTheWindowShowsIt) {
  // The expected height follows the graphics mode on the settings' second line: 400 rows for mode
  // 2, 480 for mode 12 and 350 for mode 9. The width is 640 in each case.
  const struct {
    std::string screen;
    int plot_mode;  // the settings' graphics mode for the plots
    std::string keys;
    int height;
  } cases[] = {
      {"the menu", 2, "{F12}", 400},
      {"the confidence intervals", 2, "b{Enter}{F12}q{Enter}", 400},
      {"the coin flips", 2, "c{Enter}{F12}q{Enter}", 400},
      {"the central limit", 2, "d{Enter}{Enter}{F12}q{Enter}", 400},
      {"the coin flips in 640 x 480", 12, "c{Enter}{F12}q{Enter}", 480},
      {"the central limit in 640 x 350", 9, "d{Enter}{Enter}{F12}q{Enter}", 350},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.screen);
    // A fresh folder and writer for each case keep the picture's name at SCREEN01.PNG and the
    // frame count at one.
    test::TempDir dir;
    dir.Write("LVMENU.INI", "LVSTAT,\"Descriptive Statistics\"\r\n");
    dir.Write("lvcfg.ini", "\r\n" + std::to_string(c.plot_mode) + "\r\n15,1,0,7\r\n");
    test::RunOptions options;
    options.pictures = std::make_shared<WithWindowFrames>(fonts_.path());
    const auto& pictures = static_cast<const WithWindowFrames&>(*options.pictures);
    const test::RunResult run = test::RunLvsimu(dir.path(), c.keys, options);
    EXPECT_EQ(run.status, 3);
    // ASSERT rather than EXPECT, since the next line takes element 0 and must not run on an empty
    // vector.
    ASSERT_EQ(pictures.frames.size(), 1u);
    const raster::Frame& window = pictures.frames[0];
    ASSERT_EQ(window.width, 640);
    ASSERT_EQ(window.height, c.height);

    const std::optional<raster::Frame> picture =
        raster::testing::DecodePng(dir.Read("SCREEN01.PNG"));
    ASSERT_TRUE(picture) << "libpng reads it";
    // Both sizes must agree before the loop, which uses the window's index on the decoded picture
    // as well.
    ASSERT_EQ(picture->width, window.width);
    ASSERT_EQ(picture->height, window.height);
    // Differences are counted and checked once: a 640 x 400 frame has 256,000 pixels, and one
    // failure line for each would bury the result.
    std::size_t differ = 0;
    for (std::size_t i = 0; i < window.pixels.size(); ++i)
      differ += picture->pixels[i] != window.pixels[i];
    EXPECT_EQ(differ, 0u) << "pixels unlike the window's";

    if (HaveIdentify()) {
      EXPECT_EQ(Identify(dir.PathOf("SCREEN01.PNG")), "640 " + std::to_string(c.height) + " PNG");
    }
  }
  // The skip waits until the loop is over, so a machine without identify still compares the pixels
  // of the cases.
  if (!HaveIdentify()) GTEST_SKIP() << "ImageMagick's identify is not installed";
}

TEST_F(ScreenPicturesTest, PicturesAreNumberedAndNeverReplaceOne) {
  // The name alone makes the number taken; the content is no PNG at all. The two new pictures
  // therefore go to 02 and 03, which belong to frames 0 and 1.
  dir_.Write("SCREEN01.PNG", "the teacher's own");
  const test::RunResult run = Run("{F12}{Down}{F12}");
  EXPECT_EQ(dir_.Read("SCREEN01.PNG"), "the teacher's own");
  ASSERT_EQ(pictures_->frames.size(), 2u);
  const std::optional<raster::Frame> second = raster::testing::DecodePng(dir_.Read("SCREEN02.PNG"));
  const std::optional<raster::Frame> third = raster::testing::DecodePng(dir_.Read("SCREEN03.PNG"));
  ASSERT_TRUE(second && third);
  EXPECT_TRUE(second->pixels == pictures_->frames[0].pixels);
  EXPECT_TRUE(third->pixels == pictures_->frames[1].pixels);
  // Guards against a writer that saves the same screen twice: {Down} lies between the two keys, so
  // equal pictures would be wrong.
  EXPECT_FALSE(second->pixels == third->pixels) << "the bar moved between them";
}

TEST_F(ScreenPicturesTest, TheRunnersLogShowsThePictureAndNoTuneOfTheProgram) {
  const test::RunResult run = Run("{F12}");
  EXPECT_TRUE(run.HasEvent("snap picture-1"));
  // A run without keys takes no picture, so its tune events are what the program plays by itself.
  // The run with the picture must show exactly the same list.
  const std::vector<std::string> before = Run("").EventsStartingWith("tune ");
  EXPECT_EQ(run.EventsStartingWith("tune "), before) << "the confirmation is no tune";
  EXPECT_TRUE(run.EventsStartingWith("beep").empty());
}

}  // namespace
}  // namespace lv
