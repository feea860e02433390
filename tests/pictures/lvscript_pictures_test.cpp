// The scripted runner's screen-picture key: the PNG beside the program's files, and nothing
// more in what the runner records (its log, its sound file).
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <string>

#include "platform/raster/font.h"
#include "tests/platform/raster/png_decode.h"
#include "tests/support/driver.h"

namespace lv::test {
namespace {

TEST(LvscriptPictures, F12WritesThePictureAndTheRecordGainsOnlyItsSnapshot) {
  TempDir with, without;
  for (const TempDir* dir : {&with, &without})
    dir->Write("LVMENU.INI", "LVSTAT,\"Descriptive Statistics\"\r\n");
  with.Write("keys.txt", "{F12}{Down}{Esc}");
  without.Write("keys.txt", "{Down}{Esc}");
  for (const TempDir* dir : {&with, &without})
    ASSERT_EQ(RunLvscriptIn(*dir, "--keys keys.txt --out out --wav sound.wav lvsimu"), 0)
        << dir->Read("stderr.txt");

  EXPECT_EQ(with.Read("out/events.log"), "tune MFp1p8\nsnap picture-1\nsnap exit\nexit 0\n");
  EXPECT_TRUE(with.Exists("out/picture-1.json"));
  EXPECT_EQ(with.Read("sound.wav"), without.Read("sound.wav"))
      << "the picture's tone is not the program's sound";

  // The picture is drawn with the system's console fonts; without them it is the snapshot.
  const std::string font = std::string(raster::kConsoleFontFolder) + "/default8x16.psf.gz";
  if (::access(font.c_str(), R_OK) == 0) {
    const std::optional<raster::Frame> picture =
        raster::testing::DecodePng(with.Read("SCREEN01.PNG"));
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->width, 640);
    EXPECT_EQ(picture->height, 400);
  } else {
    EXPECT_TRUE(with.Exists("screen-1.json"));
  }
  EXPECT_FALSE(without.Exists("SCREEN01.PNG"));
}

}  // namespace
}  // namespace lv::test
