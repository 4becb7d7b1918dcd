// kiosk-coverage [-o MERGED.info] TRACEFILE...: merges the coverage of many runs of the firmware
// (the tracefiles --coverage writes, with their .registers) and prints what they covered: the
// lines and functions of the image's sources, the functions never run, and the registers of
// each model the runs touched.
#include "front/instruments/coverage.hpp"

#include <cstdio>
#include <exception>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    std::string output;
    std::vector<std::string> inputs;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "-o" && i + 1 < argc) output = argv[++i];
        else if (a == "-h" || a == "--help" || (!a.empty() && a[0] == '-')) inputs.clear(), i = argc;
        else inputs.push_back(a);
    }
    if (inputs.empty()) {
        std::fprintf(stderr,
                     "usage: kiosk-coverage [-o MERGED.info] TRACEFILE...\n"
                     "  merges the tracefiles of s3cev40-emu --coverage (and the board tests') and prints\n"
                     "  the lines and functions covered, the functions never run and the registers touched\n");
        return 2;
    }
    try {
        emu::CoverageData merged;
        for (const std::string& input : inputs) merged.merge(emu::CoverageData::read(input));
        if (!output.empty()) merged.write(output);
        std::fputs(merged.summary().c_str(), stdout);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "kiosk-coverage: %s\n", e.what());
        return 1;
    }
    return 0;
}
