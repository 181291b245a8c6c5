// A plant of generated stations for the benchmarks that read many: each station has one program,
// PSU-200, and a log database a day from 2024-01-01 with [HeadInfoSet] (a row per test) and
// [SPCVar] (kSpcPerUnit rows per test). One unit in kRetestEvery fails and is tested again the
// same day.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace plantkit {

constexpr int kSpcPerUnit = 20;
constexpr int kRetestEvery = 20;
constexpr const char* kTp = "PSU-200";

struct Size {
    int stations = 8;
    int days = 365;
    int units = 200;
};

// "S<station>-<day>-<unit>", station and day counted from 0.
std::string Serial(int station, int day, int unit);

// The tests of a day: each unit once, every kRetestEvery-th twice (RetestTimes 1 and 2).
struct Test {
    int unit;
    int times;
};
std::vector<Test> Tests(int units);

// Writes station number `station` (from 0) as base/station-<station + 1> and returns its root.
std::filesystem::path WriteStation(const std::filesystem::path& base, int station,
                                   const Size& size);

} // namespace plantkit
