// The PNG picture writer on its own: names, what is already in the folder, missing fonts and a
// full disk.
#include "platform/raster/png_pictures.h"

#include <gtest/gtest.h>

#include "platform/hosts/posix/posix_files.h"
#include "platform/raster/gzip_file.h"
#include "tests/platform/raster/png_decode.h"
#include "tests/platform/raster/psf_fixture.h"
#include "tests/support/temp_dir.h"

namespace lv::raster {
namespace {

// A file system whose disk fills up halfway through each file written.
class FullDisk : public PosixFileSystem {
 public:
  // Owns the real handle and passes everything but writes on to it.
  class HalfWritten : public FileHandle {
   public:
    explicit HalfWritten(std::unique_ptr<FileHandle> file) : file_(std::move(file)) {}
    std::size_t Read(std::uint64_t offset, void* data, std::size_t size) override {
      return file_->Read(offset, data, size);
    }
    // Half of the bytes do reach the real file before the error, so a writer that does not clean
    // up leaves a broken picture behind.
    void Write(std::uint64_t offset, const void* data, std::size_t size) override {
      file_->Write(offset, data, size / 2);
      throw RuntimeError(kDiskFull);
    }
    std::uint64_t Size() override { return file_->Size(); }
    void Truncate(std::uint64_t size) override { file_->Truncate(size); }

   private:
    std::unique_ptr<FileHandle> file_;
  };

  // Every file opened through this file system is wrapped, whatever the mode, so opening works as
  // usual and the failure comes with the first write.
  std::unique_ptr<FileHandle> Open(const std::string& host_path, OpenMode mode) override {
    return std::make_unique<HalfWritten>(PosixFileSystem::Open(host_path, mode));
  }
};

class PngPicturesTest : public ::testing::Test {
 protected:
  // The font goes into a folder of its own, apart from the one for the pictures. The text on the
  // screen is what the test without fonts looks for in the snapshot.
  PngPicturesTest() {
    fonts_.Write("default8x16.psf.gz", testing::MakePsf1(16, testing::EveryCodePage437Glyph(16)));
    screen_.Write("on the picture", false);
  }

  // Each call makes a new writer, so a test that saves twice with one writer has to keep it in a
  // variable.
  PngPictureWriter Writer() const {
    return PngPictureWriter(fonts_.path(),
                            [](const std::string& path) { return ReadGzipFile(path); });
  }

  test::TempDir fonts_;
  test::TempDir folder_;
  PosixFileSystem files_;
  Screen screen_;
};

TEST(PictureName, TwoDigitsAtLeast) {
  EXPECT_EQ(PictureName(1), "SCREEN01.PNG");
  EXPECT_EQ(PictureName(10), "SCREEN10.PNG");
  EXPECT_EQ(PictureName(99), "SCREEN99.PNG");
  EXPECT_EQ(PictureName(100), "SCREEN100.PNG");
}

// The first save skips 01 and takes 02. The second finds 02 taken by the first and 03 taken in
// lower case, and so takes 04.
TEST_F(PngPicturesTest, EachPictureTakesTheFirstNameNotThereInAnyCase) {
  folder_.Write("SCREEN01.PNG", "an earlier picture");
  folder_.Write("screen03.png", "another, named in lower case");
  PngPictureWriter writer = Writer();
  writer.Save(screen_, files_, folder_.path());
  writer.Save(screen_, files_, folder_.path());
  EXPECT_EQ(folder_.Read("SCREEN01.PNG"), "an earlier picture");
  EXPECT_EQ(folder_.Read("screen03.png"), "another, named in lower case");
  EXPECT_TRUE(testing::DecodePng(folder_.Read("SCREEN02.PNG")));
  EXPECT_TRUE(testing::DecodePng(folder_.Read("SCREEN04.PNG")));
  // This needs a host file system that tells case apart; otherwise the lower-case file would
  // answer to this name.
  EXPECT_FALSE(folder_.Exists("SCREEN03.PNG"));
}

// The files in the way are not pictures at all: the name alone counts as taken.
TEST_F(PngPicturesTest, AfterTheNinetyNinthComesTheHundredth) {
  for (int n = 1; n <= 99; ++n) folder_.Write(PictureName(n), "taken");
  Writer().Save(screen_, files_, folder_.path());
  EXPECT_TRUE(testing::DecodePng(folder_.Read("SCREEN100.PNG")));
}

// An empty font folder is no error for the caller: Save returns, and a JSON snapshot is left in
// place of the picture.
TEST_F(PngPicturesTest, WithoutAConsoleFontTheSnapshotKeepsTheText) {
  test::TempDir no_fonts;
  PngPictureWriter writer(no_fonts.path(),
                          [](const std::string& path) { return ReadGzipFile(path); });
  writer.Save(screen_, files_, folder_.path());
  EXPECT_FALSE(folder_.Exists("SCREEN01.PNG"));
  EXPECT_NE(folder_.Read("screen-1.json").find("on the picture"), std::string::npos);
}

TEST_F(PngPicturesTest, AFullDiskLeavesNoHalfPicture) {
  FullDisk full;
  try {
    Writer().Save(screen_, full, folder_.path());
    // ADD_FAILURE records the failure without leaving the test, so the check for a leftover file
    // still runs.
    ADD_FAILURE() << "the picture was taken as saved";
  } catch (const RuntimeError& error) {
    EXPECT_EQ(error.code, kDiskFull);
  }
  // The folder was empty, so this is the name the failed picture would have had.
  EXPECT_FALSE(folder_.Exists("SCREEN01.PNG"));
}

// Any RuntimeError will do, as its code is not checked; what counts is that the caller hears of
// the failure.
TEST_F(PngPicturesTest, AFolderThatIsNotThereTakesNoPicture) {
  try {
    Writer().Save(screen_, files_, folder_.PathOf("gone"));
    ADD_FAILURE() << "the picture was taken as saved";
  } catch (const RuntimeError&) {
  }
}

}  // namespace
}  // namespace lv::raster
