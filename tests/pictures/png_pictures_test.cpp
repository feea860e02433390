// The PNG picture writer on its own: names, what is already in the folder, missing fonts and a
// full disk.
#include "platform/raster/png_pictures.h"

#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <set>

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
  // Passes reads, sizes and truncations to the real handle, so only writing behaves as on a full
  // disk.
  class HalfWritten : public FileHandle {
   public:
    explicit HalfWritten(std::unique_ptr<FileHandle> file) : file_(std::move(file)) {}
    std::size_t Read(std::uint64_t offset, void* data, std::size_t size) override {
      return file_->Read(offset, data, size);
    }
    void Write(std::uint64_t offset, const void* data, std::size_t size) override {
      // Half the bytes do reach the folder before the error: a write of 1000 bytes leaves 500
      // behind. A picture file therefore exists, cut short, at the moment the writer learns of the
      // failure.
      file_->Write(offset, data, size / 2);
      throw RuntimeError(kDiskFull);
    }
    std::uint64_t Size() override { return file_->Size(); }
    void Truncate(std::uint64_t size) override { file_->Truncate(size); }

   private:
    std::unique_ptr<FileHandle> file_;
  };

  // Opens through the base class first, so the file is really created in the folder and there is
  // something for the writer to remove.
  std::unique_ptr<FileHandle> Open(const std::string& host_path, OpenMode mode) override {
    return std::make_unique<HalfWritten>(PosixFileSystem::Open(host_path, mode));
  }
};

class PngPicturesTest : public ::testing::Test {
 protected:
  PngPicturesTest() {
    // The writer is pointed at this folder for its font, so these tests do not depend on the fonts
    // installed on the host.
    fonts_.Write("default8x16.psf.gz", testing::MakePsf1(16, testing::EveryCodePage437Glyph(16)));
    screen_.Write("on the picture", false);
  }

  // Each call makes a new writer over the same font folder, which lets tests and forked programs
  // have one of their own.
  PngPictureWriter Writer() const {
    return PngPictureWriter(fonts_.path(),
                            [](const std::string& path) { return ReadGzipFile(path); });
  }

  test::TempDir fonts_;
  test::TempDir folder_;
  PosixFileSystem files_;
  Screen screen_;
};

// Two digits are a minimum width, not a limit: 1 is padded to 01, while 100 keeps its three
// digits.
TEST(PictureName, TwoDigitsAtLeast) {
  EXPECT_EQ(PictureName(1), "SCREEN01.PNG");
  EXPECT_EQ(PictureName(10), "SCREEN10.PNG");
  EXPECT_EQ(PictureName(99), "SCREEN99.PNG");
  EXPECT_EQ(PictureName(100), "SCREEN100.PNG");
}

// The first Save passes over 01 and takes 02. The second passes over 02, now its own, and 03, held
// by the lower-case name, and takes 04.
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
  EXPECT_FALSE(folder_.Exists("SCREEN03.PNG"));
}

TEST_F(PngPicturesTest, AfterTheNinetyNinthComesTheHundredth) {
  for (int n = 1; n <= 99; ++n) folder_.Write(PictureName(n), "taken");
  Writer().Save(screen_, files_, folder_.path());
  EXPECT_TRUE(testing::DecodePng(folder_.Read("SCREEN100.PNG")));
}

TEST_F(PngPicturesTest, WithoutAConsoleFontTheSnapshotKeepsTheText) {
  test::TempDir no_fonts;
  // An empty folder stands for a system without console fonts, and the writer must then save the
  // screen as JSON text instead of failing.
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
    // ADD_FAILURE does not leave the test, so the folder is still checked below when Save wrongly
    // returns.
    ADD_FAILURE() << "the picture was taken as saved";
  } catch (const RuntimeError& error) {
    EXPECT_EQ(error.code, kDiskFull);
  }
  // The cut-short file has to be gone by the time the error reaches the caller.
  EXPECT_FALSE(folder_.Exists("SCREEN01.PNG"));
}

TEST_F(PngPicturesTest, AFolderThatIsNotThereTakesNoPicture) {
  try {
    Writer().Save(screen_, files_, folder_.PathOf("gone"));
    ADD_FAILURE() << "the picture was taken as saved";
  } catch (const RuntimeError&) {
  }
}

// The programs race between looking for a free number and creating the file, so a writer that only
// trusted its listing would overwrite another's picture.
TEST_F(PngPicturesTest, FourProgramsSavingIntoOneFolderAtOnceKeepEveryPicture) {
  constexpr int kPrograms = 4;
  constexpr int kPresses = 200;
  std::vector<pid_t> programs;
  for (int p = 0; p < kPrograms; ++p) {
    const pid_t program = ::fork();
    // A failed expectation in the child would not reach the parent's test result, so the child
    // reports through its exit status. Leaving by _exit runs no destructors, which keeps the
    // fixture's folders in place for the parent and the other children.
    if (program == 0) {
      PosixFileSystem files;
      PngPictureWriter writer = Writer();
      int saved = 0;
      for (int press = 0; press < kPresses; ++press) {
        // A refused save is only counted, by leaving saved short of 200. The exception must not
        // escape, or the child would carry on inside the test framework.
        try {
          writer.Save(screen_, files, folder_.path());
          ++saved;
        } catch (const RuntimeError&) {
        }
      }
      ::_exit(saved == kPresses ? 0 : 1);
    }
    programs.push_back(program);
  }
  // All children must have ended before the folder is read, otherwise a picture still being
  // written would look broken.
  for (const pid_t program : programs) {
    int status = 0;
    ::waitpid(program, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a picture was refused";
  }
  // Every picture of the same screen has the same bytes: one overwritten while another program
  // wrote it would show as a file of other bytes, one lost as a number missing.
  PngPictureWriter writer = Writer();
  test::TempDir alone;
  // A picture saved with no rival gives the bytes that every raced picture must equal.
  writer.Save(screen_, files_, alone.path());
  const std::string expected = alone.Read("SCREEN01.PNG");
  ASSERT_TRUE(testing::DecodePng(expected));
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder_.path())) {
    names.insert(entry.path().filename().string());
  }
  // 4 programs times 200 presses make 800 names. With the loop below finding numbers 1 to 800,
  // this also shows that no other file was left in the folder.
  EXPECT_EQ(names.size(), static_cast<std::size_t>(kPrograms * kPresses));
  for (int n = 1; n <= kPrograms * kPresses; ++n) {
    ASSERT_TRUE(folder_.Read(PictureName(n)) == expected) << PictureName(n) << " is not whole";
  }
}

// The host's files, with a link planted as the name a picture will take right after the folder
// is listed: the moment a slower program, or someone who means harm, can use.
class PlantedLink : public PosixFileSystem {
 public:
  explicit PlantedLink(std::string victim) : victim_(std::move(victim)) {}
  std::vector<DirectoryEntry> List(const std::string& host_dir) override {
    // The listing is taken before the link is made, so the writer is told that SCREEN01.PNG is
    // free when it no longer is.
    std::vector<DirectoryEntry> entries = PosixFileSystem::List(host_dir);
    // create_symlink throws when the name exists, so this file system can list a given folder only
    // once.
    std::filesystem::create_symlink(victim_, JoinHostPath(host_dir, PictureName(1)));
    return entries;
  }

 private:
  std::string victim_;
};

TEST_F(PngPicturesTest, ALinkPlantedAsThePicturesNameIsNeverFollowed) {
  test::TempDir elsewhere;
  elsewhere.Write("secret", "a file the picture must not reach");
  PlantedLink files(elsewhere.PathOf("secret"));
  Writer().Save(screen_, files, folder_.path());
  EXPECT_TRUE(elsewhere.Read("secret") == "a file the picture must not reach") << "written through";
  // The link must stay as it was planted, neither replaced by the picture nor removed as a failed
  // attempt.
  EXPECT_TRUE(std::filesystem::is_symlink(folder_.PathOf("SCREEN01.PNG")));
  EXPECT_TRUE(testing::DecodePng(folder_.Read("SCREEN02.PNG"))) << "the next number instead";
}

}  // namespace
}  // namespace lv::raster
