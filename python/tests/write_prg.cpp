// write_prg OUT.prg: a test program whose test item "Ramp" has a parameter of vector type 21
// referring to the program's one stored vector of that type, so that a reader of the file names
// type 21 by whichever vector catalogue it is given.
#include "testkit/NamedValues.h"
#include "testkit/StationBuilder.h"

#include "tpfile/TpDocument.h"

#include <cstdio>
#include <exception>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: write_prg OUT.prg\n");
        return 2;
    }
    constexpr int kType = 21;
    try {
        testkit::station::ProgramFile program;
        program.testItemLists[0] = {
            testkit::station::TestItem("Ramp", {testkit::NamedValue("Profile", kType, 0)})};
        program.edit = [](TpDocument& doc) {
            CVector ramp;
            ramp.name = "ramp";
            ramp.values = {testkit::NamedValue("Start", 0, 20)};
            ramp.valueCount = 1;
            const auto slot = static_cast<std::size_t>(kType - 20);
            doc.vectorCounts[slot] = 1;
            doc.vectors[slot].Reset(1);
            doc.vectors[slot].Append(std::move(ramp));
        };
        testkit::station::WriteProgramFile(argv[1], program);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "write_prg: %s\n", e.what());
        return 1;
    }
    return 0;
}
