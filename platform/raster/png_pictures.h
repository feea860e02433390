// Screen pictures as PNG files, drawn exactly as the window draws the screen (the same console
// fonts, the same frame): SCREEN01.PNG, SCREEN02.PNG, ... in the folder, never over a file that
// is already there.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/console.h"
#include "platform/raster/font.h"

namespace lv::raster {

class PngPictureWriter : public PictureWriter {
 public:
  // The fonts are read from `font_folder` at the first picture (and again after a failure).
  PngPictureWriter(std::string font_folder, FontReader read);

  // Writes the picture under the first number whose name the folder does not hold, names
  // compared without regard to case, as a file made new (see WriteNewFile). Without a console font
  // it writes the snapshot's files instead, which keep the screen's text (a picture without glyphs
  // would lose it).
  void Save(const Screen& screen, FileSystem& files, const std::string& folder) override;

 private:
  const FontSet* Fonts();

  std::string font_folder_;
  FontReader read_;
  std::optional<FontSet> fonts_;
};

// The PNG pictures of the programs: the system's console fonts, read as the console font
// packages ship them (gzip'ed), completed by the fonts built in (ConsoleFontReader).
std::shared_ptr<PictureWriter> ConsoleFontPngPictures(
    const std::string& font_folder = kConsoleFontFolder);

}  // namespace lv::raster
