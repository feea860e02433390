#include "platform/frontends/terminal/sixel.h"

#include "platform/frontends/terminal/screen_fit.h"
#include "platform/palette.h"

#include <algorithm>
#include <unordered_map>

namespace lv::terminal {
namespace {

// A sixel is six pixels of one column, one bit each (top pixel the lowest bit), sent as the
// character 63 + bits.
constexpr int kSixelRows = 6;
constexpr char kSixelBase = 63;

// Appends `count` copies of one sixel: a repeat ("!count" then the sixel) where it is shorter.
void AppendRun(std::string& out, char sixel, int count) {
  if (count >= 4) {
    out += '!';
    out += std::to_string(count);
    out += sixel;
  } else {
    out.append(static_cast<std::size_t>(count), sixel);
  }
}

int Percent(std::uint32_t channel) { return static_cast<int>((channel * 100 + 127) / 255); }

// The grey of a colour's brightness.
std::uint32_t Grey(std::uint32_t rgb) {
  const auto y = static_cast<std::uint32_t>(Luminance(rgb));
  return y << 16 | y << 8 | y;
}

}  // namespace

std::string EncodeSixel(const std::vector<std::uint32_t>& image, int image_width,
                        const PixelArea& area) {
  const int width = area.width;
  const int height = area.height;
  // The colours of the rows, each a register, and each pixel's register.
  std::unordered_map<std::uint32_t, int> registers;
  std::vector<std::uint32_t> colours;
  std::vector<int> index(static_cast<std::size_t>(width) * height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const std::uint32_t rgb =
          image[static_cast<std::size_t>(area.top + y) * image_width + area.left + x];
      auto [at, added] = registers.emplace(rgb, static_cast<int>(colours.size()));
      if (added) colours.push_back(rgb);
      index[static_cast<std::size_t>(y) * width + x] = at->second;
    }
  }
  // DCS 0;1;0 q: pixels left 0 keep what the terminal shows (every pixel is drawn in its own
  // colour anyway, so nothing depends on the terminal's background); "1;1;w;h: square pixels,
  // and the picture's size.
  std::string out = "\x1bP0;1;0q\"1;1;" + std::to_string(width) + ";" + std::to_string(height);
  for (std::size_t i = 0; i < colours.size(); ++i) {
    out += "#" + std::to_string(i) + ";2;" + std::to_string(Percent(colours[i] >> 16 & 0xff)) +
           ";" + std::to_string(Percent(colours[i] >> 8 & 0xff)) + ";" +
           std::to_string(Percent(colours[i] & 0xff));
  }
  std::vector<unsigned char> bits(static_cast<std::size_t>(width));
  for (int band = 0; band < height; band += kSixelRows) {
    const int rows = std::min(kSixelRows, height - band);
    const int* pixels = &index[static_cast<std::size_t>(band) * width];
    const auto band_pixels = static_cast<std::size_t>(rows) * width;
    // Each colour of the band in one pass over it ("$" goes back to the band's start).
    std::vector<bool> present(colours.size(), false);
    for (std::size_t i = 0; i < band_pixels; ++i) present[pixels[i]] = true;
    bool first = true;
    for (std::size_t c = 0; c < colours.size(); ++c) {
      if (!present[c]) continue;
      std::fill(bits.begin(), bits.end(), 0);
      for (int r = 0; r < rows; ++r) {
        const int* line = pixels + static_cast<std::size_t>(r) * width;
        for (int x = 0; x < width; ++x) {
          if (line[x] == static_cast<int>(c)) bits[x] |= static_cast<unsigned char>(1u << r);
        }
      }
      // Trailing empty sixels draw nothing: left out.
      int end = width;
      while (end > 0 && bits[end - 1] == 0) --end;
      if (!first) out += '$';
      first = false;
      out += "#" + std::to_string(c);
      for (int x = 0; x < end;) {
        int run = 1;
        while (x + run < end && bits[x + run] == bits[x]) ++run;
        AppendRun(out, static_cast<char>(kSixelBase + bits[x]), run);
        x += run;
      }
    }
    if (band + kSixelRows < height) out += '-';
  }
  out += "\x1b\\";
  return out;
}

SixelPainter::SixelPainter(int cell_width, int cell_height, const raster::FontSet& fonts, bool grey)
    : cell_width_(std::max(1, cell_width)),
      cell_height_(std::max(1, cell_height)),
      fonts_(fonts),
      grey_(grey) {}

std::string SixelPainter::Update(const Screen& screen, int hidden_row) {
  raster::RenderFrame(screen, fonts_, frame_);
  if (grey_) {
    for (std::uint32_t& rgb : frame_.pixels) rgb = Grey(rgb);
  }
  const int rows = hidden_row > 0 ? kScreenRows - 1 : kScreenRows;
  const int width = cell_width_ * kScreenColumns;
  const int height = cell_height_ * rows;
  if (rows != rows_) valid_ = false;
  rows_ = rows;
  std::vector<std::uint32_t> picture(static_cast<std::size_t>(width) * height);
  // Nearest pixel of the frame, each terminal row from its model row.
  std::vector<int> source_x(static_cast<std::size_t>(width));
  for (int x = 0; x < width; ++x) source_x[x] = x * frame_.width / width;
  const int model_height = cell_height_ * kScreenRows;
  for (int row = 1; row <= rows; ++row) {
    const int model_top = (ModelRowOf(row, hidden_row) - 1) * cell_height_;
    for (int r = 0; r < cell_height_; ++r) {
      const int source_y = (model_top + r) * frame_.height / model_height;
      std::uint32_t* out = &picture[static_cast<std::size_t>((row - 1) * cell_height_ + r) * width];
      for (int x = 0; x < width; ++x) out[x] = frame_.At(source_x[x], source_y);
    }
  }

  // The cells whose pixels changed, row by row (all of them at first).
  std::vector<std::vector<bool>> changed(static_cast<std::size_t>(rows) + 1,
                                         std::vector<bool>(kScreenColumns + 1, !valid_));
  if (valid_) {
    for (int row = 1; row <= rows; ++row) {
      for (int r = 0; r < cell_height_; ++r) {
        const std::size_t line = static_cast<std::size_t>((row - 1) * cell_height_ + r) * width;
        for (int column = 1; column <= kScreenColumns; ++column) {
          if (changed[row][column]) continue;
          const auto from = static_cast<std::ptrdiff_t>(line) + (column - 1) * cell_width_;
          changed[row][column] =
              !std::equal(picture.begin() + from, picture.begin() + from + cell_width_,
                          picture_.begin() + from);
        }
      }
    }
  }
  auto span = [&](int row) {
    int first = 0;
    int last = 0;
    for (int column = 1; column <= kScreenColumns; ++column) {
      if (!changed[row][column]) continue;
      if (first == 0) first = column;
      last = column;
    }
    return std::pair{first, last};
  };

  std::string bytes;
  for (int row = 1; row <= rows;) {
    auto [first, last] = span(row);  // the columns that changed in the run of rows
    if (first == 0) {
      ++row;
      continue;
    }
    int end = row;
    while (end < rows) {
      const auto [next_first, next_last] = span(end + 1);
      if (next_first == 0) break;
      first = std::min(first, next_first);
      last = std::max(last, next_last);
      ++end;
    }
    bytes += "\x1b[" + std::to_string(row) + ";" + std::to_string(first) + "H";
    bytes += EncodeSixel(picture, width,
                         {(first - 1) * cell_width_, (row - 1) * cell_height_,
                          (last - first + 1) * cell_width_, (end - row + 1) * cell_height_});
    row = end + 1;
  }
  picture_ = std::move(picture);
  valid_ = true;
  return bytes;
}

}  // namespace lv::terminal
