#include "platform/raster/png_pictures.h"

#include <utility>

#include "platform/errors.h"
#include "platform/raster/frame.h"
#include "platform/raster/gzip_file.h"
#include "platform/raster/png.h"

namespace lv::raster {

PngPictureWriter::PngPictureWriter(std::string font_folder, FontReader read)
    : font_folder_(std::move(font_folder)), read_(std::move(read)) {}

const FontSet* PngPictureWriter::Fonts() {
  // The error text is dropped; a null result is all that Save needs to fall back. A non-null
  // pointer refers to the set held in this writer and must not outlive it.
  if (!fonts_) {
    std::string error;
    fonts_ = LoadFontSet(font_folder_, read_, error);
  }
  return fonts_ ? &*fonts_ : nullptr;
}

void PngPictureWriter::Save(const Screen& screen, FileSystem& files, const std::string& folder) {
  const FontSet* fonts = Fonts();
  if (fonts == nullptr) {
    SnapshotPictureWriter().Save(screen, files, folder);
    return;
  }
  Frame frame;
  RenderFrame(screen, *fonts, frame);
  const std::optional<std::string> png = EncodePng(frame);
  if (!png) throw RuntimeError(kDeviceIoError, "the picture could not be encoded");
  // The listing finds the first number free in any case; the file itself is made new, so a
  // program saving at the same moment, or a link put there meanwhile, only moves it on.
  WriteNewFile(files, folder, PictureName, FirstFreePictureNumber(files, folder), *png);
}

std::shared_ptr<PictureWriter> ConsoleFontPngPictures(const std::string& font_folder) {
  return std::make_shared<PngPictureWriter>(font_folder, ConsoleFontReader(font_folder));
}

}  // namespace lv::raster
