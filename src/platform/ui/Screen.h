#pragma once
/// `Screen`: the size of the current world's screen in pixels. The windowed client reports its
/// window size; headless worlds have a phone's landscape screen of 1920 x 1080.

namespace scramble {

struct Screen {
  static int width();
  static int height();
  /// Sizes below 1 pixel are refused with an error log line.
  static void SetResolution(int width, int height);
};

}  // namespace scramble
