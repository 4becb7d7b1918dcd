// s3c44b0x-svd OUTPUT.svd: writes the CMSIS-SVD description of the S3C44B0X's blocks as the
// emulated board's register tables declare them.
#include "front/files/svd_file.hpp"

#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: s3c44b0x-svd OUTPUT.svd\n");
        return 2;
    }
    try {
        const std::filesystem::path output = argv[1];
        std::filesystem::path partial = output;
        partial += ".partial";
        {
            std::ofstream out(partial, std::ios::trunc);
            out << emu::s3c44b0x_svd(emu::Board{});
            if (!out.flush()) {
                std::fprintf(stderr, "s3c44b0x-svd: %s: cannot write here\n", partial.c_str());
                return 1;
            }
        }
        std::filesystem::rename(partial, output);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "s3c44b0x-svd: %s\n", e.what());
        return 1;
    }
    return 0;
}
