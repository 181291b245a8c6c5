// Shared by the CVariant tests: the recording host, the active counts restored after each test,
// and the check that an error left exactly one trace line of the expected form.
#pragma once

#include "testkit/RecordingHost.h"
#include "testkit/VariantText.h"

#include <atsreport/CVariant.h>

#include <gtest/gtest.h>

#include <functional>
#include <regex>
#include <string>

class VariantTest : public testing::Test {
protected:
    void TearDown() override {
        g_activeLoadCount = 1;
        g_activeLampCount = 1;
    }

    // Runs op and returns the int it threw, or 0.
    static int CodeOf(const std::function<void()>& op) {
        try {
            op();
        } catch (int code) {
            return code;
        }
        return 0;
    }

    static const char* Reason(int code) {
        switch (code) {
        case CVARIANT_TYPE_MISMATCH:
            return "Type mismatch.";
        case CVARIANT_INVALID_DATA:
            return "Invalid Data.";
        case CVARIANT_OVER_RANGE:
            return "Over Range.";
        default:
            return "Out of Memory.";
        }
    }

    // The traces must be exactly one error line naming `signature` with the code's reason.
    void ExpectOneTrace(int code, const std::string& signature) {
        ASSERT_EQ(scope.host.traces.size(), 1u);
        std::smatch m;
        static const std::regex line(
            R"(^BaseClass\\CVariant\((\d+)\) : CVariant class Error , (.*), (.*)\n$)");
        ASSERT_TRUE(std::regex_match(scope.host.traces[0], m, line)) << scope.host.traces[0];
        EXPECT_GT(std::stoi(m[1]), 0);
        EXPECT_EQ(m[2], signature);
        EXPECT_EQ(m[3], Reason(code));
    }

    testkit::ScopedHost scope;
};
