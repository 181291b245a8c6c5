// Writes the demo data root: make_demo_root DIR
#include "testkit/DemoRoot.h"

#include <cstdio>
#include <exception>

int main(int argc, char** argv) {
    // Exit status 2 means wrong usage, kept apart from 1, which means the demo root could not be
    // written.
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_demo_root DIR\n");
        return 2;
    }
    try {
        testkit::WriteDemoRoot(argv[1]);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "make_demo_root: %s\n", e.what());
        return 1;
    }
    return 0;
}
