// How large the window shows the frame: pure arithmetic, no window system.
#pragma once

namespace lv {

// The first window takes at most this share of the desktop (a window that fills it hides the
// task bar and the teacher's other windows).
inline constexpr double kFirstWindowShare = 0.85;

// The scale at which a frame is drawn in an area: the largest whole factor that fits, and 1.5
// where 2 does not fit but 1.5 does. Whole factors give every frame pixel the same block of
// window pixels, so one-pixel lines and glyph strokes stay even; 1.5 (nearest neighbour: blocks
// of one and two pixels) is the exception because 1 would leave a 640-pixel picture on a
// 1024 x 768 screen or projector. Below 1 the frame shrinks to the area, its shape kept.
double FitScale(int frame_width, int frame_height, int area_width, int area_height);

// The first window's scale for the text frame on a desktop of this usable size: the largest
// whole factor that fits in kFirstWindowShare of it, at least 1.5 where the whole desktop takes
// that (1 is under 800 pixels across), else 1.
double FirstWindowScale(int desktop_width, int desktop_height);

}  // namespace lv
