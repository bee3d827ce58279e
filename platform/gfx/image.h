#pragma once
// Image files into pixels and textures: jpg, png, bmp/dib and tga through stb_image, DDS through
// a small reader of our own (uncompressed 16/24/32-bit and DXT1/3/5). Files are untrusted: a
// bad header, a truncated file or an absurd size gives an error text, never a crash.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/gfx/device.h"

namespace gfx {

constexpr int MaxImageSide = 8192; // the device's largest texture

struct Image {
  int Width = 0, Height = 0;
  std::vector<uint32_t> Pixels; // top-down rows, ARGB8888 (alpha in the top byte)
};

// Bytes that the decodes and textures of one job (a map load) may take together. While one is
// set, a decode or texture beyond what is left fails, and Exceeded tells the job why.
struct LoadBudget {
  uint64_t Left = 0;
  bool Exceeded = false;
  bool Take(uint64_t bytes) {
    if (bytes > Left) {
      Exceeded = true;
      return false;
    }
    Left -= bytes;
    return true;
  }
};
void SetLoadBudget(LoadBudget* budget); // nullptr: none
LoadBudget* CurrentLoadBudget();
// Takes bytes from the current budget; true when there is none.
bool TakeLoadBudget(uint64_t bytes);

// Decodes by content ("DDS " magic, else stb_image). False with an error text on failure. A TGA
// whose data ends before its last pixel is refused (it would decode with pixels made up), and
// so is a PNG with a chunk longer than the data left.
bool DecodeImage(const uint8_t* data, size_t size, Image& image, std::string& error);
bool DecodeDDS(const uint8_t* data, size_t size, Image& image, std::string& error);
// Reads a data file through the path resolver and decodes it.
bool LoadImageFile(const std::string& path, Image& image, std::string& error);

struct TextureOptions {
  bool Mipmaps = true;        // full chain, built from level 0
  bool PadPowerOfTwo = false; // image in the top-left corner of a power-of-two texture
  uint32_t ColorKey = 0;      // ARGB pixels equal to it become transparent black; 0 = none
};

// Smallest power of two not below n (1 for n <= 1).
int NextPowerOfTwo(int n);

// Creates an ARGB8888 texture holding the image; 0 with an error text on failure.
TextureId CreateTextureFromImage(Device& device, const Image& image, const TextureOptions& options,
                                 const std::string& label, std::string& error);
TextureId CreateTextureFromMemory(Device& device, const uint8_t* data, size_t size,
                                  const TextureOptions& options, const std::string& label,
                                  std::string& error);
TextureId CreateTextureFromFile(Device& device, const std::string& path,
                                const TextureOptions& options, std::string& error);

// Rebuilds levels 1.. of an ARGB8888 texture from level 0 (2x2 box filter). Pixels written
// into level 0 only reach the smaller levels through this.
void GenerateMipmaps(Device& device, TextureId texture);

} // namespace gfx
