// Lists of the library's strings as plain vectors, so that tests compare them with one EXPECT_EQ.
#pragma once

#include <atsreport/CList.h>
#include <atsreport/CString.h>

#include <string>
#include <vector>

namespace testkit {

// The list's texts in list order.
inline std::vector<std::string> Texts(const CStringList& list) {
    std::vector<std::string> out;
    for (const CString& s : list)
        out.push_back(s.str());
    return out;
}

} // namespace testkit
