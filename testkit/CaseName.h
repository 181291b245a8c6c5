// Names for the cases of parameterised suites, so that test listings (ctest's among them) name
// each case by what it tries rather than by an index or the bytes of its struct.
#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <cstddef>
#include <string>
#include <string_view>

namespace testkit {

// "<index>_<label>": the label with every run of characters a test name cannot hold (anything
// but letters and digits) made one '_', cut to 60 characters; the index keeps names unique.
inline std::string CaseName(std::size_t index, std::string_view label) {
    std::string name = std::to_string(index);
    bool gap = true;
    for (char c : label) {
        if (name.size() >= 60)
            break;
        if (std::isalnum(static_cast<unsigned char>(c))) {
            if (gap)
                name += '_';
            name += c;
            gap = false;
        } else {
            gap = true;
        }
    }
    return name;
}

// The name generator for suites whose cases print themselves (PrintTo): the index and that text.
struct NamePrinted {
    template <class Info> std::string operator()(const Info& info) const {
        return CaseName(info.index, ::testing::PrintToString(info.param));
    }
};

} // namespace testkit
