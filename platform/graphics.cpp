#include "platform/graphics.h"

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <vector>

#include "platform/errors.h"

namespace lv {

namespace {

// Wide enough for the products of two coordinate differences of any int pair.
__extension__ typedef __int128 Wide;

constexpr long long kMaxCount = 1'000'000'000;

int ClampToInt(long long value) {
  return static_cast<int>(std::clamp<long long>(value, std::numeric_limits<int>::min(),
                                                std::numeric_limits<int>::max()));
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

struct Move {
  int dx = 0;
  int dy = 0;
  long long count = 0;
};

// Reads the whole command text first, so a bad character draws nothing and leaves the pen.
std::vector<Move> ParsePath(std::string_view commands) {
  std::vector<Move> moves;
  std::size_t i = 0;
  auto skip_blanks = [&] {
    while (i < commands.size() && IsBlank(commands[i])) ++i;
  };
  skip_blanks();
  while (i < commands.size()) {
    Move move;
    switch (commands[i]) {
      case 'u':
      case 'U':
        move.dy = -1;
        break;
      case 'd':
      case 'D':
        move.dy = 1;
        break;
      case 'l':
      case 'L':
        move.dx = -1;
        break;
      case 'r':
      case 'R':
        move.dx = 1;
        break;
      default:
        throw RuntimeError(kIllegalFunctionCall);
    }
    ++i;
    skip_blanks();
    if (i < commands.size() && commands[i] >= '0' && commands[i] <= '9') {
      while (i < commands.size() && commands[i] >= '0' && commands[i] <= '9') {
        move.count = std::min(move.count * 10 + (commands[i] - '0'), kMaxCount);
        ++i;
      }
    } else {
      move.count = 1;  // a letter alone moves one pixel
    }
    moves.push_back(move);
    skip_blanks();
  }
  return moves;
}

}  // namespace

void SetPoint(PixelPlane& plane, Pen& pen, int x, int y, std::uint8_t colour) {
  plane.Set(x, y, colour);
  pen = {x, y};
}

void DrawLine(PixelPlane& plane, Pen& pen, int x1, int y1, int x2, int y2, std::uint8_t colour) {
  // Step along the longer axis; the other coordinate at step i is the nearest whole number to
  // the exact line, halves rounded away from the start. Written in closed form so only the steps
  // that can land on the plane are visited, however far off the plane the end points lie.
  const long long dx = static_cast<long long>(x2) - x1;
  const long long dy = static_cast<long long>(y2) - y1;
  const bool x_major = std::llabs(dx) >= std::llabs(dy);
  const long long major_start = x_major ? x1 : y1;
  const long long minor_start = x_major ? y1 : x1;
  const long long major_delta = std::llabs(x_major ? dx : dy);
  const long long minor_delta = std::llabs(x_major ? dy : dx);
  const int major_step = (x_major ? dx : dy) < 0 ? -1 : 1;
  const int minor_step = (x_major ? dy : dx) < 0 ? -1 : 1;
  const long long major_size = x_major ? plane.width : plane.height;

  // Steps i in [first, last] keep the major coordinate inside [0, major_size).
  long long first = 0;
  long long last = major_delta;
  if (major_step > 0) {
    first = std::max(first, -major_start);
    last = std::min(last, major_size - 1 - major_start);
  } else {
    first = std::max(first, major_start - (major_size - 1));
    last = std::min(last, major_start);
  }
  for (long long i = first; i <= last; ++i) {
    const long long major = major_start + major_step * i;
    long long offset = 0;
    if (major_delta > 0) {
      offset = static_cast<long long>((Wide{2} * i * minor_delta + major_delta) /
                                      (Wide{2} * major_delta));
    }
    const long long minor = minor_start + minor_step * offset;
    const long long x = x_major ? major : minor;
    const long long y = x_major ? minor : major;
    if (x >= 0 && y >= 0 && x < plane.width && y < plane.height) {
      plane.Set(static_cast<int>(x), static_cast<int>(y), colour);
    }
  }
  pen = {x2, y2};
}

void DrawPath(PixelPlane& plane, Pen& pen, std::string_view commands, std::uint8_t colour) {
  for (const Move& move : ParsePath(commands)) {
    // The pixels pen + k * step for k = 1..count, clipped to the plane.
    long long low = 1;
    long long high = move.count;
    const long long x = pen.x;
    const long long y = pen.y;
    if (move.dx != 0) {
      if (y >= 0 && y < plane.height) {
        if (move.dx > 0) {
          low = std::max(low, -x);
          high = std::min(high, plane.width - 1 - x);
        } else {
          low = std::max(low, x - (plane.width - 1));
          high = std::min(high, x);
        }
        for (long long k = low; k <= high; ++k) {
          plane.Set(static_cast<int>(x + move.dx * k), static_cast<int>(y), colour);
        }
      }
    } else if (x >= 0 && x < plane.width) {
      if (move.dy > 0) {
        low = std::max(low, -y);
        high = std::min(high, plane.height - 1 - y);
      } else {
        low = std::max(low, y - (plane.height - 1));
        high = std::min(high, y);
      }
      for (long long k = low; k <= high; ++k) {
        plane.Set(static_cast<int>(x), static_cast<int>(y + move.dy * k), colour);
      }
    }
    pen.x = ClampToInt(x + move.dx * move.count);
    pen.y = ClampToInt(y + move.dy * move.count);
  }
}

void FillArea(PixelPlane& plane, int x, int y, const Tile& tile, std::uint8_t fill_colour,
              std::uint8_t border_colour) {
  if (!plane.Contains(x, y) || plane.At(x, y) == border_colour) return;

  // First the region, with an explicit stack (the plane can be large); then the tile, so the
  // colours the tile puts down never act as a border while the region is being found.
  const auto index = [&plane](int px, int py) {
    return static_cast<std::size_t>(py) * static_cast<std::size_t>(plane.width) +
           static_cast<std::size_t>(px);
  };
  std::vector<std::uint8_t> in_region(plane.pixels.size(), 0);
  std::vector<std::size_t> region;
  std::vector<std::pair<int, int>> pending{{x, y}};
  in_region[index(x, y)] = 1;
  while (!pending.empty()) {
    const auto [px, py] = pending.back();
    pending.pop_back();
    region.push_back(index(px, py));
    const std::pair<int, int> neighbours[] = {
        {px + 1, py}, {px - 1, py}, {px, py + 1}, {px, py - 1}};
    for (const auto& [nx, ny] : neighbours) {
      if (!plane.Contains(nx, ny) || in_region[index(nx, ny)] ||
          plane.At(nx, ny) == border_colour) {
        continue;
      }
      in_region[index(nx, ny)] = 1;
      pending.emplace_back(nx, ny);
    }
  }

  for (const std::size_t i : region) {
    const int px = static_cast<int>(i % static_cast<std::size_t>(plane.width));
    const int py = static_cast<int>(i / static_cast<std::size_t>(plane.width));
    const bool set = ((tile[static_cast<std::size_t>(py % 8)] >> (7 - px % 8)) & 1) != 0;
    plane.pixels[i] = set ? fill_colour : std::uint8_t{0};
  }
}

}  // namespace lv
