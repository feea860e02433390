#include "platform/hosts/web/browser_pictures.h"

#include <emscripten.h>

#include <string>
#include <vector>

#include "platform/errors.h"
#include "platform/raster/frame.h"

namespace {

// clang-format off
// The browser's PNG encoder: `width` x `height` pixels of 4 bytes (red, green, blue, 255). The
// file's length, its bytes waiting for lv_web_take_png; -1 when the browser cannot encode it.
EM_ASYNC_JS(int, lv_web_encode_png, (const std::uint8_t* rgba, int width, int height), {
  try {
    const pixels = new ImageData(new Uint8ClampedArray(HEAPU8.slice(rgba, rgba + width * height * 4).buffer),
                                 width, height);
    let blob;
    if (typeof OffscreenCanvas === 'function') {
      const canvas = new OffscreenCanvas(width, height);
      canvas.getContext('2d').putImageData(pixels, 0, 0);
      blob = await canvas.convertToBlob({type: 'image/png'});
    } else {
      const canvas = document.createElement('canvas');
      canvas.width = width;
      canvas.height = height;
      canvas.getContext('2d').putImageData(pixels, 0, 0);
      blob = await new Promise(function(resolve) { canvas.toBlob(resolve, 'image/png'); });
    }
    Module.lvEncodedPng = new Uint8Array(await blob.arrayBuffer());
    return Module.lvEncodedPng.length;
  } catch (e) {
    console.error('the picture could not be encoded', e);
    return -1;
  }
});
EM_JS(void, lv_web_take_png, (std::uint8_t* bytes), {
  HEAPU8.set(Module.lvEncodedPng, bytes);
  Module.lvEncodedPng = null;
});
// Takes in the files other tabs changed (their pictures among them).
EM_ASYNC_JS(void, lv_web_refresh_store, (), {
  await Module.lvStore.refresh();
});
// Keeps a new file in the store unless the store holds one of its name: 0 kept, 1 taken by
// another tab (removed here, theirs taken in), 2 no room, 3 another failure.
EM_ASYNC_JS(int, lv_web_keep_new, (const char* path), {
  const result = await Module.lvStore.keepNew(UTF8ToString(path));
  return result === 'kept' ? 0 : result === 'taken' ? 1 : result === 'quota' ? 2 : 3;
});
EM_JS(void, lv_web_picture_kept, (const char* name, int kept), {
  Module.lvPage.pictureKept(UTF8ToString(name), kept !== 0);
});
// clang-format on

}  // namespace

namespace lv::web {

void BrowserPictureWriter::Save(const Screen& screen, FileSystem& files,
                                const std::string& folder) {
  if (!fonts_) {
    std::string error;
    fonts_ = raster::LoadPlainFontSet(font_folder_, error);
    if (!fonts_) throw RuntimeError(kDeviceIoError, "no console font: " + error);
  }
  raster::Frame frame;
  raster::RenderFrame(screen, *fonts_, frame);
  std::vector<std::uint8_t> rgba;
  rgba.reserve(frame.pixels.size() * 4);
  for (std::uint32_t pixel : frame.pixels) {
    rgba.insert(rgba.end(),
                {static_cast<std::uint8_t>(pixel >> 16), static_cast<std::uint8_t>(pixel >> 8),
                 static_cast<std::uint8_t>(pixel), 0xFF});
  }
  const int length = lv_web_encode_png(rgba.data(), frame.width, frame.height);
  if (length < 0) throw RuntimeError(kDeviceIoError, "the picture could not be encoded");
  std::string png(static_cast<std::size_t>(length), '\0');
  lv_web_take_png(reinterpret_cast<std::uint8_t*>(png.data()));

  lv_web_refresh_store();
  int number = 1;
  for (;; ++number) {
    number = FirstFreePictureNumber(files, folder, number);
    // Made new in the folder (a name taken meanwhile moves it on), then in the store, where
    // another tab's picture of that number may have come first: then on to the next number.
    const std::string name = WriteNewFile(files, folder, PictureName, number, png);
    number = std::stoi(name.substr(6));
    const std::string path = JoinHostPath(folder, name);
    const int kept = lv_web_keep_new(path.c_str());
    if (kept == 1) continue;
    if (kept != 0) {
      // The page hears first: removing the file made here may fail in turn (another tab took
      // it away), and that error must not hide that the picture was not kept.
      lv_web_picture_kept(name.c_str(), 0);
      files.Remove(path);
      throw RuntimeError(kept == 2 ? kDiskFull : kDeviceIoError, name + ": not kept");
    }
    lv_web_picture_kept(name.c_str(), 1);
    return;
  }
}

}  // namespace lv::web
