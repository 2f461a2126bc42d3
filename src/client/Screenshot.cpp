/*
 * Reads the back buffer, flips it and writes the PNG, then the JSON; a JSON failure leaves the PNG
 * on disk.
 */
#include "client/Screenshot.h"

#include <GL/gl.h>
#include <stb_image_write.h>

#include <fstream>
#include <vector>

namespace scramble::client {

bool SaveScreenshot(const std::string& path, int width, int height, const FrameRecord& record, std::string& error) {
  std::vector<unsigned char> pixels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3);
  // Rows are tightly packed: at width 3 the default alignment of 4 would pad 9 bytes to 12 and
  // overrun the buffer.
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  // Must run before the buffer swap, which leaves the back buffer undefined.
  glReadBuffer(GL_BACK);
  glReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
  // OpenGL's rows run bottom-up; the picture's top-down.
  const std::size_t row = static_cast<std::size_t>(width) * 3;
  std::vector<unsigned char> flipped(pixels.size());
  for (int y = 0; y < height; ++y) {
    // At height 4, output row 0 comes from row 3.
    std::copy_n(pixels.begin() + static_cast<std::ptrdiff_t>(row * static_cast<std::size_t>(height - 1 - y)), row,
                flipped.begin() + static_cast<std::ptrdiff_t>(row * static_cast<std::size_t>(y)));
  }
  if (!stbi_write_png((path + ".png").c_str(), width, height, 3, flipped.data(), static_cast<int>(row))) {
    error = "cannot write " + path + ".png";
    return false;
  }
  std::ofstream json(path + ".json");
  // Invalid UTF-8 becomes a replacement character instead of throwing.
  json << record.ToJson().dump(1, ' ', false, nlohmann::json::error_handler_t::replace) << '\n';
  if (!json) {
    error = "cannot write " + path + ".json";
    return false;
  }
  return true;
}

}  // namespace scramble::client
