// Reads the PNG screenshots headless Chromium writes, so that tests can look at a rendered page's
// pixels: 8-bit RGB or RGBA, not interlaced. Anything else is refused with an error.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace testkit {

struct Rgb {
    std::uint8_t r = 0, g = 0, b = 0;
    bool operator==(const Rgb&) const = default;
};

struct PngImage {
    std::uint32_t width = 0, height = 0;
    std::vector<Rgb> pixels; // row after row; alpha dropped

    const Rgb& At(std::uint32_t x, std::uint32_t y) const { return pixels[y * width + x]; }
};

// The image in the file; throws std::runtime_error when it is no PNG this reader handles.
PngImage ReadPng(const std::filesystem::path& path);

} // namespace testkit
