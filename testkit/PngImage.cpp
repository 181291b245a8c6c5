/*
 * Decodes a PNG file into a grid of RGB pixels. ReadPng walks the chunks after the signature,
 * takes size and colour type from IHDR, joins every IDAT body and inflates the whole stream with
 * zlib in one call. It then undoes the row filters with Unfilter and keeps the first three bytes
 * of each pixel. Only 8-bit truecolour (type 2) or truecolour with alpha (type 6) images without
 * interlacing are accepted, and other chunks are skipped.
 */
#include "testkit/PngImage.h"

#include <zlib.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace testkit {
namespace {

constexpr unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};

// PNG stores lengths and header fields big-endian.
std::uint32_t Be32(const unsigned char* p) {
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) |
           p[3];
}

// Picks whichever of left (a), above (b) or upper-left (c) lies closest to a + b - c, ties going
// to a, then b. For a=10, b=20, c=15, p is 15 and the distances are 5, 5, 0, so c wins.
int Paeth(int a, int b, int c) {
    const int p = a + b - c;
    const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
    return pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
}

// Undoes the per-row filters in place; rows start with their filter byte.
void Unfilter(std::vector<unsigned char>& data, std::size_t stride, std::size_t bpp,
              std::uint32_t height) {
    // Rows lie stride + 1 bytes apart. The first row has no prior row, so above and upper-left
    // count as 0.
    for (std::uint32_t y = 0; y < height; ++y) {
        unsigned char* row = data.data() + y * (stride + 1);
        const unsigned char* prior = y ? row - (stride + 1) : nullptr;
        const int filter = row[0];
        unsigned char* px = row + 1;
        for (std::size_t i = 0; i < stride; ++i) {
            // Neighbours are bytes already decoded: px[i - bpp] was restored earlier in this row
            // and prior was restored in the previous pass, so rows must go top to bottom.
            const int a = i >= bpp ? px[i - bpp] : 0;
            const int b = prior ? prior[1 + i] : 0;
            const int c = prior && i >= bpp ? prior[1 + i - bpp] : 0;
            int add = 0;
            switch (filter) {
            case 0:
                break;
            case 1:
                add = a;
                break;
            case 2:
                add = b;
                break;
            case 3:
                // The average is taken on the unwrapped neighbour values with integer floor, e.g.
                // 255 and 2 give 128.
                add = (a + b) / 2;
                break;
            case 4:
                add = Paeth(a, b, c);
                break;
            default:
                throw std::runtime_error("PNG: unknown row filter");
            }
            // The cast wraps the sum modulo 256, as the filters are defined on bytes.
            px[i] = static_cast<unsigned char>(px[i] + add);
        }
    }
}

} // namespace

PngImage ReadPng(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    const std::vector<unsigned char> file((std::istreambuf_iterator<char>(in)),
                                          std::istreambuf_iterator<char>());
    if (file.size() < 8 || std::memcmp(file.data(), kSignature, 8) != 0)
        throw std::runtime_error("not a PNG file: " + path.string());
    PngImage image;
    int colorType = -1;
    std::vector<unsigned char> compressed;
    // Each chunk is 12 bytes of length, type and CRC plus its body; a trailing fragment shorter
    // than 12 bytes ends the loop.
    for (std::size_t at = 8; at + 12 <= file.size();) {
        const std::uint32_t length = Be32(&file[at]);
        // Compared by subtraction, which cannot go below zero here, so a huge declared length
        // cannot overflow at + 12 + length.
        if (length > file.size() - at - 12)
            throw std::runtime_error("PNG: chunk runs past the end");
        const std::string type(reinterpret_cast<const char*>(&file[at + 4]), 4);
        const unsigned char* body = &file[at + 8];
        if (type == "IHDR" && length >= 13) {
            image.width = Be32(body);
            image.height = Be32(body + 4);
            colorType = body[9];
            // Byte 8 is the bit depth and byte 12 the interlace method.
            if (body[8] != 8 || (colorType != 2 && colorType != 6) || body[12] != 0)
                throw std::runtime_error("PNG: only 8-bit RGB or RGBA, not interlaced");
        } else if (type == "IDAT") {
            compressed.insert(compressed.end(), body, body + length);
        }
        at += 12 + length;
    }
    // The size caps bound the buffer allocated below; 20000 by 40000 RGBA already needs about 3.2
    // GB.
    if (colorType < 0 || image.width == 0 || image.height == 0 || image.width > 20000 ||
        image.height > 40000)
        throw std::runtime_error("PNG: no usable header");
    const std::size_t bpp = colorType == 6 ? 4 : 3;
    const std::size_t stride = image.width * bpp;
    std::vector<unsigned char> raw((stride + 1) * image.height);
    // The inflated data must be exactly height rows of stride + 1 bytes; a 2 by 1 RGB image needs
    // 7 bytes.
    uLongf size = raw.size();
    if (uncompress(raw.data(), &size, compressed.data(), compressed.size()) != Z_OK ||
        size != raw.size())
        throw std::runtime_error("PNG: image data does not inflate to its size");
    Unfilter(raw, stride, bpp, image.height);
    image.pixels.resize(static_cast<std::size_t>(image.width) * image.height);
    for (std::uint32_t y = 0; y < image.height; ++y)
        for (std::uint32_t x = 0; x < image.width; ++x) {
            const unsigned char* p = &raw[y * (stride + 1) + 1 + x * bpp];
            // For RGBA the fourth byte, alpha, is skipped.
            image.pixels[y * image.width + x] = {p[0], p[1], p[2]};
        }
    return image;
}

} // namespace testkit
