/*
 * Turns image bytes into top-down ARGB pixels and those pixels into device textures. A file passes
 * through the path resolver and DecodeImage, which hands DDS data to the block and mask readers
 * here and other data to stb_image, and CreateTextureFromImage then uploads the pixels and builds
 * the smaller levels. Sizes, data length and the load budget are checked before pixel memory is
 * taken, and that order has to stay. The decoders build a local Image and move it out at the end,
 * so a failed decode leaves the caller's image as it was. The current budget is the one piece of
 * state shared between calls.
 */
#include "platform/gfx/image.h"

#include <algorithm>
#include <cstring>

#include "platform/rtl/paths.h"
#include "platform/rtl/strings.h"

#define STBI_ONLY_JPEG
#define STBI_ONLY_PNG
#define STBI_ONLY_BMP
#define STBI_ONLY_TGA
#define STBI_NO_STDIO
#define STBI_NO_LINEAR
#define STBI_NO_HDR
// Same limit as MaxImageSide, so stb_image refuses what SideOk would refuse. The STBI macros only
// work when defined before the include below.
#define STBI_MAX_DIMENSIONS 8192
#define STB_IMAGE_IMPLEMENTATION
#include <stb/stb_image.h>

namespace gfx {

namespace {

// Assembles the value byte by byte, lowest first, so it works at any alignment and on any host
// byte order.
uint32_t ReadU32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

uint32_t ARGB(uint32_t a, uint32_t r, uint32_t g, uint32_t b) {
  return a << 24 | r << 16 | g << 8 | b;
}

// Unsigned on purpose: callers cast signed sides, and a negative one becomes a huge value that
// fails the upper limit.
bool SideOk(uint32_t w, uint32_t h) {
  return w >= 1 && h >= 1 && w <= uint32_t(MaxImageSide) && h <= uint32_t(MaxImageSide);
}

// One channel of a masked pixel, scaled to 0..255.
struct Channel {
  uint32_t Mask = 0;
  int Shift = 0;
  uint32_t Max = 0;
  // For mask 0xF800 Shift becomes 11 and Max 31. A zero mask must return early, since the loop
  // would never find a set bit; Max then stays 0, which marks the channel as absent.
  explicit Channel(uint32_t mask) : Mask(mask) {
    if (!mask) return;
    while (!((mask >> Shift) & 1u)) ++Shift;
    Max = mask >> Shift;
  }
  uint32_t Get(uint32_t px, uint32_t def) const {
    if (!Max) return def;
    // 64 bits because v * 255 overflows 32 bits for wide masks. Adding Max / 2 rounds to nearest:
    // 16 of 31 gives (4080 + 15) / 31 = 132.
    uint64_t v = (px & Mask) >> Shift;
    return uint32_t((v * 255 + Max / 2) / Max);
  }
};

// Widens 5, 6 and 5 bits to 8 with rounding, so that 31 and 63 both reach exactly 255.
uint32_t Color565(uint16_t c) {
  uint32_t r = (c >> 11) & 31, g = (c >> 5) & 63, b = c & 31;
  return ARGB(255, (r * 255 + 15) / 31, (g * 255 + 31) / 63, (b * 255 + 15) / 31);
}

// Weighted average of two colours, channel by channel, where div must equal wa + wb to keep each
// result within 8 bits. Weights 2 and 1 over 3 turn 255 and 0 into 170. The loop stops before the
// alpha byte, which is set opaque.
uint32_t Mix(uint32_t a, uint32_t b, uint32_t wa, uint32_t wb, uint32_t div) {
  uint32_t r = 0;
  for (int s = 0; s < 24; s += 8) {
    uint32_t ca = (a >> s) & 255, cb = (b >> s) & 255;
    r |= ((ca * wa + cb * wb) / div) << s;
  }
  return r | 0xFF000000u;
}

// The four colours of a DXT colour block; three and transparent black when c0 <= c1 (DXT1).
void ColorTable(const uint8_t* block, bool allowThree, uint32_t table[4]) {
  // The order of the two raw 16-bit values selects the mode, so they are compared before
  // conversion to 32-bit colours.
  uint16_t c0 = uint16_t(block[0] | block[1] << 8), c1 = uint16_t(block[2] | block[3] << 8);
  table[0] = Color565(c0);
  table[1] = Color565(c1);
  if (c0 > c1 || !allowThree) {
    table[2] = Mix(table[0], table[1], 2, 1, 3);
    table[3] = Mix(table[0], table[1], 1, 2, 3);
  } else {
    table[2] = Mix(table[0], table[1], 1, 1, 2);
    table[3] = 0;
  }
}

// Decodes one 4x4 block into 16 pixels, row by row. Kind 1 is 8 bytes of colour alone; kinds 3 and
// 5 put 8 bytes of alpha first, and the alpha pass replaces the top byte that the colour pass
// wrote.
void DecodeBlock(const uint8_t* block, int kind, uint32_t out[16]) {
  const uint8_t* colour = kind == 1 ? block : block + 8;
  uint32_t table[4];
  ColorTable(colour, kind == 1, table);
  uint32_t bits = ReadU32(colour + 4);
  // Two bits per pixel, the first pixel in the lowest bits: pixel 5 uses bits 10 and 11.
  for (int i = 0; i < 16; ++i) out[i] = table[(bits >> (2 * i)) & 3];
  if (kind == 3) {
    for (int i = 0; i < 16; ++i) {
      // Four bits per pixel, low half of the byte first. Multiplying by 17 spreads 0..15 over
      // 0..255 exactly.
      uint32_t a = (block[i / 2] >> ((i & 1) * 4)) & 15;
      out[i] = (out[i] & 0xFFFFFF) | (a * 17) << 24;
    }
  } else if (kind == 5) {
    uint32_t a[8];
    a[0] = block[0];
    a[1] = block[1];
    // With a[0] greater, six values are interpolated between the ends: 255 and 0 give a[2] = 6 *
    // 255 / 7 = 218. Otherwise only four are, and the last two entries are fixed at 0 and 255.
    if (a[0] > a[1]) {
      for (int i = 1; i < 7; ++i) a[i + 1] = ((7 - i) * a[0] + i * a[1]) / 7;
    } else {
      for (int i = 1; i < 5; ++i) a[i + 1] = ((5 - i) * a[0] + i * a[1]) / 5;
      a[6] = 0;
      a[7] = 255;
    }
    // Sixteen 3-bit indices fill 48 bits and cross byte borders, so the six bytes are joined into
    // one integer first.
    uint64_t idx = 0;
    for (int i = 0; i < 6; ++i) idx |= uint64_t(block[2 + i]) << (8 * i);
    for (int i = 0; i < 16; ++i) {
      uint32_t v = a[(idx >> (3 * i)) & 7];
      out[i] = (out[i] & 0xFFFFFF) | v << 24;
    }
  }
}

// Not owned: whoever sets a budget must keep it alive until it is replaced or cleared.
LoadBudget* currentBudget = nullptr;

// Pixels of an image as the budget counts them.
bool TakePixels(uint64_t w, uint64_t h, std::string& error) {
  // Four bytes a pixel whatever the file's depth, as decoded pixels are 32-bit. The product is
  // 64-bit, so it can't wrap.
  if (TakeLoadBudget(w * h * 4)) return true;
  error = "image " + std::to_string(w) + "x" + std::to_string(h) + " beyond the load's budget";
  return false;
}

// TGA has no magic: what stb_image reads that is no JPEG, PNG or BMP.
bool IsTGA(const uint8_t* d, size_t size) {
  if (size >= 2 && d[0] == 0xFF && d[1] == 0xD8) return false;
  if (size >= 4 && std::memcmp(d, "\x89PNG", 4) == 0) return false;
  if (size >= 2 && d[0] == 'B' && d[1] == 'M') return false;
  return true;
}

// Whether the data holds every pixel the header claims, raw or run-length encoded.
bool TGAComplete(const uint8_t* d, size_t size) {
  if (size < 18) return false;
  uint64_t w = d[12] | d[13] << 8, h = d[14] | d[15] << 8;
  uint64_t cmapLen = d[5] | d[6] << 8, cmapBytes = (uint64_t(d[7]) + 7) / 8;
  // Pixels start after the 18-byte header, the id text of d[0] bytes and the colour map, if there
  // is one. Bit depths round up to whole bytes, so 15 bits take 2.
  uint64_t pos = 18 + uint64_t(d[0]) + (d[1] ? cmapLen * cmapBytes : 0);
  uint64_t px = (uint64_t(d[16]) + 7) / 8, need = w * h;
  if (px == 0) return false;
  // Types below 8 are stored raw, so the length follows from the size; the others have to be
  // walked packet by packet.
  if (d[2] < 8) return pos + need * px <= size;
  for (uint64_t got = 0; got < need;) {
    if (pos >= size) return false;
    uint8_t packet = d[pos++];
    uint64_t n = (packet & 0x7F) + 1;
    // A packet with the top bit set holds one pixel to repeat, otherwise n separate pixels. At 3
    // bytes a pixel, 0x83 covers 4 pixels with 3 bytes and 0x03 covers 4 with 12.
    pos += packet & 0x80 ? px : n * px;
    if (pos > size) return false;
    got += n;
  }
  return true;
}

// Whether every chunk of a PNG lies inside the data: the decoder grows its buffer to a chunk's
// claimed length before it reads, so a few bytes could ask for gigabytes.
bool PNGChunksFit(const uint8_t* d, size_t size) {
  if (size < 8 || std::memcmp(d, "\x89PNG", 4) != 0) return true; // not a PNG
  // Each chunk has 12 bytes around its data: length, type and checksum. The loop condition keeps
  // size - pos - 12 from going below zero, and the length check keeps pos within size.
  for (size_t pos = 8; pos + 12 <= size;) {
    uint64_t len = uint64_t(d[pos]) << 24 | uint64_t(d[pos + 1]) << 16 | uint64_t(d[pos + 2]) << 8 |
                   d[pos + 3];
    if (len > size - pos - 12) return false;
    if (std::memcmp(d + pos + 4, "IEND", 4) == 0) return true;
    pos += 12 + size_t(len);
  }
  return true;
}

} // namespace

void SetLoadBudget(LoadBudget* budget) {
  currentBudget = budget;
}
LoadBudget* CurrentLoadBudget() {
  return currentBudget;
}
bool TakeLoadBudget(uint64_t bytes) {
  return !currentBudget || currentBudget->Take(bytes);
}

bool DecodeDDS(const uint8_t* data, size_t size, Image& image, std::string& error) {
  constexpr size_t kHeader = 128;
  if (!data || size < kHeader || std::memcmp(data, "DDS ", 4) != 0) {
    error = "not a DDS file or header truncated";
    return false;
  }
  // Offsets from here on count from after the magic, so the first field is the header's own size.
  const uint8_t* h = data + 4;
  if (ReadU32(h) != 124 || ReadU32(h + 72) != 32) {
    error = "malformed DDS header";
    return false;
  }
  uint32_t height = ReadU32(h + 8), width = ReadU32(h + 12);
  if (!SideOk(width, height)) {
    error = "DDS size " + std::to_string(width) + "x" + std::to_string(height) + " out of range";
    return false;
  }
  uint32_t pfFlags = ReadU32(h + 76), fourCC = ReadU32(h + 80), bits = ReadU32(h + 84);
  const uint8_t* pixels = data + kHeader;
  size_t avail = size - kHeader;
  Image out;
  out.Width = int(width);
  out.Height = int(height);

  // The compressed flag is tested first, so a header with both flags set is read as blocks.
  if (pfFlags & 0x4) { // compressed
    int kind = 0;
    if (std::memcmp(h + 80, "DXT1", 4) == 0)
      kind = 1;
    else if (std::memcmp(h + 80, "DXT3", 4) == 0)
      kind = 3;
    else if (std::memcmp(h + 80, "DXT5", 4) == 0)
      kind = 5;
    if (!kind) {
      char cc[5] = {char(fourCC), char(fourCC >> 8), char(fourCC >> 16), char(fourCC >> 24), 0};
      // Makes the code printable for the error text; a zero byte is kept and ends the text early.
      for (char& c : cc)
        if (c && (c < 32 || c > 126)) c = '?';
      error = std::string("unsupported DDS compression '") + cc + "'";
      return false;
    }
    size_t blockBytes = kind == 1 ? 8 : 16;
    // Partial blocks at the edges are stored whole, so counts round up: a width of 5 takes 2
    // blocks.
    size_t bw = (width + 3) / 4, bh = (height + 3) / 4;
    if (avail < bw * bh * blockBytes) {
      error = "DDS file truncated";
      return false;
    }
    if (!TakePixels(width, height, error)) return false;
    out.Pixels.assign(size_t(width) * height, 0); // only once the file holds the data
    uint32_t block[16];
    for (size_t by = 0; by < bh; ++by)
      for (size_t bx = 0; bx < bw; ++bx) {
        DecodeBlock(pixels + (by * bw + bx) * blockBytes, kind, block);
        for (size_t y = 0; y < 4; ++y)
          for (size_t x = 0; x < 4; ++x) {
            size_t px = bx * 4 + x, py = by * 4 + y;
            // Drops the part of an edge block that lies outside the image; without the test a
            // width of 5 would write columns 5 to 7 into the next row.
            if (px < width && py < height) out.Pixels[py * width + px] = block[y * 4 + x];
          }
      }
  } else if (pfFlags & 0x40) { // RGB with masks
    if (bits != 16 && bits != 24 && bits != 32) {
      error = "unsupported DDS bit depth " + std::to_string(bits);
      return false;
    }
    Channel r(ReadU32(h + 88)), g(ReadU32(h + 92)), b(ReadU32(h + 96));
    // The alpha mask counts only when its flag is set. Otherwise the mask is 0 and Get returns the
    // default 255, so the image is opaque.
    Channel a((pfFlags & 0x1) ? ReadU32(h + 100) : 0);
    if (!r.Max || !g.Max || !b.Max) {
      error = "unsupported DDS pixel format";
      return false;
    }
    // Rows are taken as tightly packed, with the pitch worked out from the width and depth.
    size_t bpp = bits / 8, pitch = size_t(width) * bpp;
    if (avail < pitch * height) {
      error = "DDS file truncated";
      return false;
    }
    if (!TakePixels(width, height, error)) return false;
    out.Pixels.assign(size_t(width) * height, 0);
    for (size_t y = 0; y < height; ++y)
      for (size_t x = 0; x < width; ++x) {
        const uint8_t* p = pixels + y * pitch + x * bpp;
        uint32_t v = 0;
        for (size_t i = 0; i < bpp; ++i) v |= uint32_t(p[i]) << (8 * i);
        out.Pixels[y * width + x] = ARGB(a.Get(v, 255), r.Get(v, 0), g.Get(v, 0), b.Get(v, 0));
      }
  } else {
    error = "unsupported DDS pixel format";
    return false;
  }
  image = std::move(out);
  return true;
}

bool DecodeImage(const uint8_t* data, size_t size, Image& image, std::string& error) {
  if (!data || size == 0) {
    error = "empty image data";
    return false;
  }
  if (size >= 4 && std::memcmp(data, "DDS ", 4) == 0) return DecodeDDS(data, size, image, error);
  // stb_image takes the length as an int, so a larger size would not survive the casts below.
  if (size > size_t(INT32_MAX)) {
    error = "image data too large";
    return false;
  }
  int w = 0, h = 0, comp = 0;
  // Check the size before anything is allocated.
  if (!stbi_info_from_memory(data, int(size), &w, &h, &comp)) {
    const char* why = stbi_failure_reason();
    error = std::string("unreadable image: ") + (why ? why : "unknown format");
    return false;
  }
  if (!SideOk(uint32_t(w), uint32_t(h))) {
    error = "image size " + std::to_string(w) + "x" + std::to_string(h) + " out of range";
    return false;
  }
  if (!PNGChunksFit(data, size)) {
    error = "PNG file truncated";
    return false;
  }
  if (IsTGA(data, size) && !TGAComplete(data, size)) {
    error = "TGA file truncated";
    return false;
  }
  // The budget is charged only after the cheap checks have passed, and before stb_image allocates
  // its output.
  if (!TakePixels(uint64_t(w), uint64_t(h), error)) return false;
  // The final 4 asks for RGBA whatever the file holds; comp still reports the file's own channel
  // count.
  stbi_uc* rgba = stbi_load_from_memory(data, int(size), &w, &h, &comp, 4);
  if (!rgba) {
    const char* why = stbi_failure_reason();
    error = std::string("unreadable image: ") + (why ? why : "decoding failed");
    return false;
  }
  Image out;
  out.Width = w;
  out.Height = h;
  out.Pixels.resize(size_t(w) * size_t(h));
  for (size_t i = 0; i < out.Pixels.size(); ++i) {
    const stbi_uc* p = rgba + i * 4;
    // stb_image delivers bytes in the order R, G, B, A, while Image wants alpha on top and blue
    // lowest.
    out.Pixels[i] = ARGB(p[3], p[0], p[1], p[2]);
  }
  stbi_image_free(rgba);
  image = std::move(out);
  return true;
}

bool LoadImageFile(const std::string& path, Image& image, std::string& error) {
  std::string real = rtl::ResolvePath(path);
  std::string data;
  // The largest image there can be: the biggest side, four bytes a pixel, and some header.
  constexpr size_t kMaxImageFileBytes = size_t(MaxImageSide) * MaxImageSide * 4 + (size_t(1) << 20);
  // The limit comes to 257 MiB: 8192 * 8192 * 4 bytes plus 1 MiB. The error names the path as the
  // caller gave it, not the resolved one.
  if (real.empty() || !rtl::ReadFile(real, data, kMaxImageFileBytes)) {
    error = "cannot read " + path;
    return false;
  }
  return DecodeImage(reinterpret_cast<const uint8_t*>(data.data()), data.size(), image, error);
}

// 300 gives 512 and 256 stays 256. The stop at 1 << 30 keeps the shift from overflowing an int.
int NextPowerOfTwo(int n) {
  int p = 1;
  while (p < n && p < (1 << 30)) p <<= 1;
  return p;
}

TextureId CreateTextureFromImage(Device& device, const Image& image, const TextureOptions& options,
                                 const std::string& label, std::string& error) {
  // The pixel count must match the sides, because the copy below trusts them when it reads rows.
  if (!SideOk(uint32_t(image.Width), uint32_t(image.Height)) ||
      image.Pixels.size() != size_t(image.Width) * size_t(image.Height)) {
    error = "bad image size";
    return 0;
  }
  TextureDesc desc;
  // MaxImageSide is itself a power of two, so padding can't push a valid side beyond it.
  desc.Width = options.PadPowerOfTwo ? NextPowerOfTwo(image.Width) : image.Width;
  desc.Height = options.PadPowerOfTwo ? NextPowerOfTwo(image.Height) : image.Height;
  desc.Fmt = Format::ARGB8888;
  // 0 asks for the full chain of levels, 1 for level 0 alone.
  desc.Levels = options.Mipmaps ? 0 : 1;
  // A full chain of smaller levels adds a third.
  uint64_t bytes = uint64_t(desc.Width) * uint64_t(desc.Height) * 4;
  // For 256x256 with mipmaps this charges 262144 + 87381 = 349525 bytes, one more than the nine
  // levels add up to.
  if (!TakeLoadBudget(options.Mipmaps ? bytes + bytes / 3 : bytes)) {
    error = "texture beyond the load's budget";
    return 0;
  }
  TextureId id = device.CreateTexture(desc, label);
  if (!id) {
    error = "the device cannot create a " + std::to_string(desc.Width) + "x" +
            std::to_string(desc.Height) + " texture";
    return 0;
  }
  LockedRect rect;
  if (!device.LockTexture(id, 0, rect) || !rect.Bits) {
    device.ReleaseTexture(id);
    error = "the device cannot lock the texture";
    return 0;
  }
  for (int y = 0; y < desc.Height; ++y) {
    uint8_t* row = rect.Bits + size_t(y) * size_t(rect.Pitch);
    // Clears the full row first, so padding to the right of the image and the rows below it end up
    // transparent black.
    std::memset(row, 0, size_t(desc.Width) * 4);
    if (y >= image.Height) continue;
    const uint32_t* src = image.Pixels.data() + size_t(y) * size_t(image.Width);
    if (!options.ColorKey) {
      std::memcpy(row, src, size_t(image.Width) * 4);
    } else {
      for (int x = 0; x < image.Width; ++x) {
        // The comparison includes alpha, so a key of 0xFFFF00FF matches only opaque magenta.
        uint32_t v = src[x] == options.ColorKey ? 0 : src[x];
        std::memcpy(row + size_t(x) * 4, &v, 4);
      }
    }
  }
  // Must come before GenerateMipmaps, which locks level 0 again to read it.
  device.UnlockTexture(id, 0);
  if (options.Mipmaps) GenerateMipmaps(device, id);
  return id;
}

TextureId CreateTextureFromMemory(Device& device, const uint8_t* data, size_t size,
                                  const TextureOptions& options, const std::string& label,
                                  std::string& error) {
  Image image;
  if (!DecodeImage(data, size, image, error)) return 0;
  return CreateTextureFromImage(device, image, options, label, error);
}

TextureId CreateTextureFromFile(Device& device, const std::string& path,
                                const TextureOptions& options, std::string& error) {
  Image image;
  if (!LoadImageFile(path, image, error)) return 0;
  return CreateTextureFromImage(device, image, options, path, error);
}

void GenerateMipmaps(Device& device, TextureId texture) {
  TextureDesc desc;
  // Leaves other formats and single-level textures alone, since the filter below works on four
  // 8-bit channels.
  if (!device.TextureInfo(texture, desc) || desc.Fmt != Format::ARGB8888 || desc.Levels <= 1)
    return;
  LockedRect src;
  if (!device.LockTexture(texture, 0, src) || !src.Bits) return;
  // Works from a copy in system memory, so each level is filtered from the previous one without
  // reading it back from the device.
  std::vector<uint32_t> prev(size_t(desc.Width) * size_t(desc.Height));
  for (int y = 0; y < desc.Height; ++y)
    std::memcpy(prev.data() + size_t(y) * size_t(desc.Width),
                src.Bits + size_t(y) * size_t(src.Pitch), size_t(desc.Width) * 4);
  device.UnlockTexture(texture, 0);
  int pw = desc.Width, ph = desc.Height;
  std::vector<uint32_t> next;
  for (int level = 1; level < desc.Levels; ++level) {
    int w = std::max(1, pw / 2), h = std::max(1, ph / 2);
    next.assign(size_t(w) * size_t(h), 0);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        // The clamp matters once a side has shrunk to 1: both samples then hit the same row or
        // column. With an odd side above 1 the last column or row is not sampled, so width 5 uses
        // columns 0 to 3.
        int x0 = std::min(x * 2, pw - 1), x1 = std::min(x * 2 + 1, pw - 1);
        int y0 = std::min(y * 2, ph - 1), y1 = std::min(y * 2 + 1, ph - 1);
        uint32_t q[4] = {prev[size_t(y0) * pw + x0], prev[size_t(y0) * pw + x1],
                         prev[size_t(y1) * pw + x0], prev[size_t(y1) * pw + x1]};
        uint32_t v = 0;
        for (int s = 0; s < 32; s += 8) {
          // Starting at 2 rounds the average to nearest: 255, 255, 0 and 0 give 512 / 4 = 128.
          uint32_t sum = 2;
          for (uint32_t c : q) sum += (c >> s) & 255;
          v |= (sum / 4) << s;
        }
        next[size_t(y) * w + x] = v;
      }
    LockedRect dst;
    if (!device.LockTexture(texture, level, dst) || !dst.Bits) return;
    for (int y = 0; y < h; ++y)
      std::memcpy(dst.Bits + size_t(y) * size_t(dst.Pitch), next.data() + size_t(y) * w,
                  size_t(w) * 4);
    device.UnlockTexture(texture, level);
    // The level just written becomes the source of the next; pw and ph must change with it, as
    // they index prev.
    prev.swap(next);
    pw = w;
    ph = h;
  }
}

} // namespace gfx
