/*
 * Packs 32-bit pixels into 24-bit RGB and writes them as a PNG, creating the shot folder when
 * needed.
 */
#include <cstdlib>
#include <filesystem>

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

#include "tests/support/game_gl.h"

namespace tarn_test {

std::string SaveShot(const std::string& name, const std::vector<uint32_t>& pixels, int width,
                     int height) {
  namespace fs = std::filesystem;
  const char* env = std::getenv("TARN_SHOT_DIR");
  fs::path dir = env ? fs::path(env) : fs::temp_directory_path() / "tarn-shots";
  fs::create_directories(dir);
  std::vector<uint8_t> rgb;
  rgb.reserve(pixels.size() * 3);
  // The top byte, alpha, is dropped: 0xFF204060 becomes the bytes 20, 40, 60 in hex.
  for (uint32_t p : pixels) {
    rgb.push_back(uint8_t(p >> 16));
    rgb.push_back(uint8_t(p >> 8));
    rgb.push_back(uint8_t(p));
  }
  const std::string path = (dir / (name + ".png")).string();
  // Rows are tightly packed, so pixels must hold width * height entries.
  stbi_write_png(path.c_str(), width, height, 3, rgb.data(), width * 3);
  return path;
}

} // namespace tarn_test
