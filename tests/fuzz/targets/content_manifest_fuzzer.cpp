// The content folder's manifest and texts on arbitrary bytes: the UTF-8 reader keeps a place
// for every byte it keeps, only ISO 8859-1 characters and no NUL, and the manifest reader
// gives sections whose every value was decoded the same way; errors are reported, never a
// fault.
#include "latin1_text.hpp"
#include "manifest.hpp"

#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace {

[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "content manifest: %s\n", what);
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view utf8(reinterpret_cast<const char*>(data), size);
    exhibition::Diagnostics diagnostics;
    const exhibition::Latin1Text text = exhibition::decode_utf8(utf8, "content/welcome.txt", {}, diagnostics);
    if (text.places.size() != text.bytes.size()) fail("a character without its place");
    if (text.bytes.find('\0') != std::string::npos) fail("a NUL was kept");
    if (text.bytes.size() > size) fail("the text grew in decoding");
    for (std::size_t i = 0; i <= text.bytes.size(); ++i) (void)text.position_of(i);
    for (const exhibition::Diagnostic& d : diagnostics) (void)exhibition::format(d);

    exhibition::Diagnostics manifest_diagnostics;
    const auto sections = exhibition::parse_manifest(utf8, "content/manifest.txt", manifest_diagnostics);
    if (sections.empty() || !sections.front().name.empty()) fail("the heading-less section is missing");
    for (const auto& section : sections)
        for (const auto& value : section.values) (void)section.find(value.key);
    return 0;
}
