// Screen pictures in the browser: PNG files in the program's folder, SCREEN01.PNG, SCREEN02.PNG,
// ... as on any other host, kept in the browser's store like the databases, and listed by the
// page until they are deleted there.
#pragma once

#include <optional>
#include <string>

#include "platform/console.h"
#include "platform/raster/font.h"

namespace lv::web {

class BrowserPictureWriter : public PictureWriter {
 public:
  // The fonts (plain PSF files) are read from `font_folder` at the first picture.
  explicit BrowserPictureWriter(std::string font_folder) : font_folder_(std::move(font_folder)) {}

  // Draws the screen as the page draws it, has the browser encode it as PNG, and makes it the
  // first picture number that neither the folder nor the store (another tab's) holds, created
  // as a new file: never over one that is there. A store without room for it is error 61.
  void Save(const Screen& screen, FileSystem& files, const std::string& folder) override;

 private:
  std::string font_folder_;
  std::optional<raster::FontSet> fonts_;
};

}  // namespace lv::web
