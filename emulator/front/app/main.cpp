// s3cev40-emu: runs the kiosk's board image on the emulated S3CEV40.
#include "front/app/options.hpp"
#include "front/app/run.hpp"
#include "front/app/terminal_text.hpp"

#include <cstdio>
#include <exception>

int main(int argc, char** argv) {
    try {
        emu::Options options = emu::parse_options(argc, argv);
        if (options.help) {
            std::fputs(emu::usage().c_str(), stdout);
            return 0;
        }
        return emu::run(options);
    } catch (const emu::UsageError& e) {
        std::fprintf(stderr, "s3cev40-emu: %s (see s3cev40-emu --help)\n", emu::terminal_text(e.what()).c_str());
        return 2;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "s3cev40-emu: %s\n", emu::error_message(e).c_str());
        return 2;
    }
}
