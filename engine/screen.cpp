/*
 * Builds PNG files in memory and hands out captures of the display. A capture comes from the
 * front-end's callback when one is set; otherwise a flat grey picture goes through the encoder.
 * The encoder lays the pixels out as filtered rows, wraps them in a zlib stream of stored blocks,
 * and then writes signature, header, optional note, data and end as length-tagged, checksummed
 * chunks.
 */
#include "engine/screen.h"

#include <array>
#include <cstring>
#include <string>

namespace quorvalle::engine {

namespace {

uint32_t crc32(const uint8_t* data, size_t n, uint32_t crc = 0) {
  crc = ~crc;
  for (size_t i = 0; i < n; ++i) {
    crc ^= data[i];
    // Subtracting the low bit from zero gives an all-ones or all-zero mask, so the polynomial is
    // applied only when that bit was set, without a branch.
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

void put32(std::vector<uint8_t>& out, uint32_t v) {
  for (int s = 24; s >= 0; s -= 8) out.push_back(uint8_t(v >> s));
}

void chunk(std::vector<uint8_t>& out, const char type[4], const std::vector<uint8_t>& data) {
  put32(out, uint32_t(data.size()));
  // The checksum covers the type and the data but not the length, so its range starts after the
  // length field.
  const size_t start = out.size();
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), data.begin(), data.end());
  put32(out, crc32(out.data() + start, out.size() - start));
}

}  // namespace

// Stored (uncompressed) deflate blocks: no zlib needed, and captures are small and rare.
std::vector<uint8_t> encodePng(int width, int height, int channels, const uint8_t* pixels, const char* note) {
  std::vector<uint8_t> raw;
  const size_t row = size_t(width) * size_t(channels);
  raw.reserve((row + 1) * size_t(height));
  for (int y = 0; y < height; ++y) {
    raw.push_back(0);  // no filter
    raw.insert(raw.end(), pixels + row * size_t(y), pixels + row * size_t(y + 1));
  }
  std::vector<uint8_t> z = {0x78, 0x01};
  size_t pos = 0;
  do {
    // A stored block's length field has 16 bits, so longer data is split. The placeholder has 16
    // rows of 1 + 48 bytes, 784 in all, and fits in one final block with length bytes 10 03 and
    // complement EF FC.
    const size_t len = std::min<size_t>(65535, raw.size() - pos);
    const bool last = pos + len == raw.size();
    z.push_back(last ? 1 : 0);
    z.push_back(uint8_t(len));
    z.push_back(uint8_t(len >> 8));
    z.push_back(uint8_t(~len));
    z.push_back(uint8_t(~len >> 8));
    z.insert(z.end(), raw.begin() + long(pos), raw.begin() + long(pos + len));
    // Testing at the end gives even empty pixel data one final block, which the stream needs to be
    // complete.
    pos += len;
  } while (pos < raw.size());
  // Adler-32 of the uncompressed bytes, filter bytes included, closes the zlib stream in
  // big-endian order, unlike the little-endian block lengths.
  uint32_t a = 1, b = 0;
  for (uint8_t c : raw) {
    a = (a + c) % 65521;
    b = (b + a) % 65521;
  }
  put32(z, (b << 16) | a);

  std::vector<uint8_t> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  std::vector<uint8_t> ihdr;
  put32(ihdr, uint32_t(width));
  put32(ihdr, uint32_t(height));
  ihdr.insert(ihdr.end(), {8, uint8_t(channels == 4 ? 6 : 2), 0, 0, 0});
  chunk(out, "IHDR", ihdr);
  if (note) {
    // The zero byte separates keyword from text; it is appended as a char because a C string would
    // end there.
    std::string t = std::string("Comment") + '\0' + note;
    chunk(out, "tEXt", std::vector<uint8_t>(t.begin(), t.end()));
  }
  chunk(out, "IDAT", z);
  chunk(out, "IEND", {});
  return out;
}

std::vector<uint8_t> Screen::capturePng() const {
  if (capture_) return capture_();
  // Without a display: a small grey picture that says what it is.
  constexpr int w = 16, h = 16;
  std::array<uint8_t, w * h * 3> grey;
  grey.fill(128);
  return encodePng(w, h, 3, grey.data(), "placeholder capture: no front-end draws this device");
}

}  // namespace quorvalle::engine
