#include "platform/frontends/terminal/sixel.h"

#include <algorithm>
#include <cmath>

#include "platform/frontends/terminal/screen_fit.h"
#include "platform/palette.h"

namespace lv::terminal {
namespace {

// A sixel is six pixels of one column, one bit each (top pixel the lowest bit), sent as the
// character 63 + bits.
constexpr int kSixelRows = 6;
constexpr char kSixelBase = 63;
constexpr std::size_t kRegisters = 256;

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

// One channel's level (0, 85, 170, 255) for a mean: a little over a third of a level already
// counts, so the faint part of a thin stroke shows.
std::uint32_t Level(double mean) {
  const int level = std::clamp(static_cast<int>(mean / 85.0 + 0.6), 0, 3);
  return static_cast<std::uint32_t>(level * 85);
}

}  // namespace

std::string EncodeSixel(const IndexedImage& image, const PixelArea& area) {
  const int width = area.width;
  const int height = area.height;
  const std::size_t colours = image.palette.size();
  // Which registers the area uses: only those are defined.
  std::vector<bool> used(colours, false);
  for (int y = 0; y < height; ++y) {
    const std::uint8_t* line =
        &image.pixels[static_cast<std::size_t>(area.top + y) * image.width + area.left];
    for (int x = 0; x < width; ++x) used[line[x]] = true;
  }
  // DCS 0;1;0 q: pixels left 0 keep what the terminal shows (every pixel is drawn in its own
  // colour anyway, so nothing depends on the terminal's background); "1;1;w;h: square pixels,
  // and the picture's size.
  std::string out = "\x1bP0;1;0q\"1;1;" + std::to_string(width) + ";" + std::to_string(height);
  for (std::size_t i = 0; i < colours; ++i) {
    if (!used[i]) continue;
    const std::uint32_t rgb = image.palette[i];
    out += "#" + std::to_string(i) + ";2;" + std::to_string(Percent(rgb >> 16 & 0xff)) + ";" +
           std::to_string(Percent(rgb >> 8 & 0xff)) + ";" + std::to_string(Percent(rgb & 0xff));
  }
  std::vector<unsigned char> bits(static_cast<std::size_t>(width));
  std::vector<bool> present(colours);
  for (int band = 0; band < height; band += kSixelRows) {
    const int rows = std::min(kSixelRows, height - band);
    auto line_of = [&](int r) {
      return &image.pixels[static_cast<std::size_t>(area.top + band + r) * image.width + area.left];
    };
    // Each colour of the band in one pass over it ("$" goes back to the band's start).
    std::fill(present.begin(), present.end(), false);
    for (int r = 0; r < rows; ++r) {
      const std::uint8_t* line = line_of(r);
      for (int x = 0; x < width; ++x) present[line[x]] = true;
    }
    bool first = true;
    for (std::size_t c = 0; c < colours; ++c) {
      if (!present[c]) continue;
      std::fill(bits.begin(), bits.end(), 0);
      for (int r = 0; r < rows; ++r) {
        const std::uint8_t* line = line_of(r);
        for (int x = 0; x < width; ++x) {
          if (line[x] == c) bits[x] |= static_cast<unsigned char>(1u << r);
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

std::string EncodeSixel(const std::vector<std::uint32_t>& image, int image_width,
                        const PixelArea& area) {
  IndexedImage indexed;
  indexed.width = image_width;
  indexed.height = image_width > 0 ? static_cast<int>(image.size()) / image_width : 0;
  indexed.pixels.resize(image.size());
  std::unordered_map<std::uint32_t, std::uint8_t> registers;
  for (std::size_t i = 0; i < image.size(); ++i) {
    auto [at, added] = registers.emplace(image[i], 0);
    if (added) {
      if (indexed.palette.size() >= kRegisters) return {};  // more colours than registers
      at->second = static_cast<std::uint8_t>(indexed.palette.size());
      indexed.palette.push_back(image[i]);
    }
    indexed.pixels[i] = at->second;
  }
  return EncodeSixel(indexed, area);
}

std::vector<std::uint32_t> AreaScaledCell(const std::vector<std::uint32_t>& source,
                                          int source_width, int sx, int sy, int sw, int sh,
                                          int width, int height) {
  std::vector<std::uint32_t> cell(static_cast<std::size_t>(width) * height);
  const double fx = static_cast<double>(sw) / width;
  const double fy = static_cast<double>(sh) / height;
  for (int ty = 0; ty < height; ++ty) {
    const double y0 = ty * fy;
    const double y1 = y0 + fy;
    for (int tx = 0; tx < width; ++tx) {
      const double x0 = tx * fx;
      const double x1 = x0 + fx;
      double sum[3] = {0, 0, 0};
      for (int y = static_cast<int>(y0); y < sh && y < y1; ++y) {
        const double wy = std::min<double>(y + 1, y1) - std::max<double>(y, y0);
        for (int x = static_cast<int>(x0); x < sw && x < x1; ++x) {
          const double w = wy * (std::min<double>(x + 1, x1) - std::max<double>(x, x0));
          const std::uint32_t rgb =
              source[static_cast<std::size_t>(sy + y) * source_width + sx + x];
          sum[0] += w * static_cast<double>(rgb >> 16 & 0xff);
          sum[1] += w * static_cast<double>(rgb >> 8 & 0xff);
          sum[2] += w * static_cast<double>(rgb & 0xff);
        }
      }
      const double area = fx * fy;
      cell[static_cast<std::size_t>(ty) * width + tx] =
          Level(sum[0] / area) << 16 | Level(sum[1] / area) << 8 | Level(sum[2] / area);
    }
  }
  return cell;
}

SixelPainter::SixelPainter(int cell_width, int cell_height, const raster::FontSet& fonts, bool grey)
    : cell_width_(std::max(1, cell_width)),
      cell_height_(std::max(1, cell_height)),
      fonts_(fonts),
      grey_(grey) {}

std::uint8_t SixelPainter::Register(std::uint32_t rgb) {
  if (auto found = registers_.find(rgb); found != registers_.end()) return found->second;
  std::vector<std::uint32_t>& palette = next_.palette;
  if (palette.size() < kRegisters) {
    const auto index = static_cast<std::uint8_t>(palette.size());
    palette.push_back(rgb);
    registers_.emplace(rgb, index);
    return index;
  }
  // Every register taken (not with the PC's colours and the levels of scaled text): the
  // nearest colour.
  std::size_t best = 0;
  int best_distance = 1 << 30;
  for (std::size_t i = 0; i < palette.size(); ++i) {
    const int dr = static_cast<int>(palette[i] >> 16 & 0xff) - static_cast<int>(rgb >> 16 & 0xff);
    const int dg = static_cast<int>(palette[i] >> 8 & 0xff) - static_cast<int>(rgb >> 8 & 0xff);
    const int db = static_cast<int>(palette[i] & 0xff) - static_cast<int>(rgb & 0xff);
    const int distance = dr * dr + dg * dg + db * db;
    if (distance < best_distance) {
      best = i;
      best_distance = distance;
    }
  }
  return static_cast<std::uint8_t>(best);
}

// Text in cells of another size than the frame's is drawn anew: with the console font of the
// cell's height where the cell is 8 pixels wide, else the frame's cell scaled by area.
void SixelPainter::DrawTextCells(const Screen& screen, int hidden_row, int rows) {
  const ModeInfo& info = screen.Info();
  const int columns = info.columns > 0 && info.columns <= kScreenColumns ? info.columns : 80;
  const bool own_font = cell_height_ == 8 || cell_height_ == 14 || cell_height_ == 16;
  for (int row = 1; row <= rows; ++row) {
    const int model_row = ModelRowOf(row, hidden_row);
    const int sy = (model_row - 1) * frame_.height / kScreenRows;
    const int sh = model_row * frame_.height / kScreenRows - sy;
    const int ty = (row - 1) * cell_height_;
    for (int m = 1; m <= columns; ++m) {
      const Cell& cell = screen.At(model_row, m);
      if (cell.ch == ' ' || cell.ch == 0) continue;
      const int t0 = (m - 1) * kScreenColumns / columns;
      const int t1 = m * kScreenColumns / columns;
      const int tx = t0 * cell_width_;
      const int tw = (t1 - t0) * cell_width_;
      const int sx = (m - 1) * frame_.width / columns;
      const int sw = m * frame_.width / columns - sx;
      if (tw == sw && cell_height_ == sh) continue;  // the frame's own pixels, one to one
      std::uint8_t* out = &next_.pixels[static_cast<std::size_t>(ty) * next_.width + tx];
      if (own_font && tw == 8) {
        // The glyph's pixels over the plane's (which the model cleared under the text), each
        // the plane's nearest pixel: the frame's pixels there hold its own glyph.
        const PixelPlane& plane = screen.Pixels();
        std::uint32_t fg = ModeColour(info.mode, cell.attr & 0x0f);
        if (grey_) fg = Grey(fg);
        const std::uint8_t ink = Register(fg);
        const std::uint8_t* glyph = fonts_.ForHeight(cell_height_).Glyph(cell.ch);
        for (int r = 0; r < cell_height_; ++r) {
          const int py =
              ((model_row - 1) * cell_height_ + r) * plane.height / (kScreenRows * cell_height_);
          for (int b = 0; b < 8; ++b) {
            std::uint8_t& pixel = out[static_cast<std::size_t>(r) * next_.width + b];
            if (glyph[r] & (0x80 >> b)) {
              pixel = ink;
              continue;
            }
            const int px = (tx + b) * plane.width / next_.width;
            std::uint32_t rgb =
                plane.Contains(px, py) ? ModeColour(info.mode, plane.At(px, py)) : 0;
            if (grey_) rgb = Grey(rgb);
            pixel = Register(rgb);
          }
        }
        continue;
      }
      const std::vector<std::uint32_t> scaled =
          AreaScaledCell(frame_.pixels, frame_.width, sx, sy, sw, sh, tw, cell_height_);
      for (int r = 0; r < cell_height_; ++r) {
        for (int x = 0; x < tw; ++x) {
          out[static_cast<std::size_t>(r) * next_.width + x] =
              Register(scaled[static_cast<std::size_t>(r) * tw + x]);
        }
      }
    }
  }
}

std::string SixelPainter::Update(const Screen& screen, int hidden_row, int picture_rows) {
  raster::RenderFrame(screen, fonts_, frame_);
  if (grey_) {
    for (std::uint32_t& rgb : frame_.pixels) rgb = Grey(rgb);
  }
  const int shown_rows = hidden_row > 0 ? kScreenRows - 1 : kScreenRows;
  const int rows = picture_rows > 0 ? std::min(picture_rows, shown_rows) : shown_rows;
  const int width = cell_width_ * kScreenColumns;
  const int height = cell_height_ * rows;
  if (rows != rows_) valid_ = false;
  rows_ = rows;
  next_.width = width;
  next_.height = height;
  next_.pixels.resize(static_cast<std::size_t>(width) * height);
  // Nearest pixel of the frame, each terminal row from its model row.
  std::vector<int> source_x(static_cast<std::size_t>(width));
  for (int x = 0; x < width; ++x) source_x[x] = x * frame_.width / width;
  const int model_height = cell_height_ * kScreenRows;
  std::uint32_t last_rgb = 0;
  std::uint8_t last_register = Register(0);
  for (int row = 1; row <= rows; ++row) {
    const int model_top = (ModelRowOf(row, hidden_row) - 1) * cell_height_;
    for (int r = 0; r < cell_height_; ++r) {
      const int source_y = (model_top + r) * frame_.height / model_height;
      std::uint8_t* out =
          &next_.pixels[static_cast<std::size_t>((row - 1) * cell_height_ + r) * width];
      for (int x = 0; x < width; ++x) {
        const std::uint32_t rgb = frame_.At(source_x[x], source_y);
        if (rgb != last_rgb) {
          last_rgb = rgb;
          last_register = Register(rgb);
        }
        out[x] = last_register;
      }
    }
  }
  if (screen.Mode() != 0) DrawTextCells(screen, hidden_row, rows);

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
              !std::equal(next_.pixels.begin() + from, next_.pixels.begin() + from + cell_width_,
                          picture_.pixels.begin() + from);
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
    bytes += EncodeSixel(next_, {(first - 1) * cell_width_, (row - 1) * cell_height_,
                                 (last - first + 1) * cell_width_, (end - row + 1) * cell_height_});
    row = end + 1;
  }
  // The registers are the painter's: both pictures index the same ones.
  picture_.pixels.swap(next_.pixels);
  picture_.width = width;
  picture_.height = height;
  valid_ = true;
  return bytes;
}

}  // namespace lv::terminal
