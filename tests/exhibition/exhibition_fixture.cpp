#include "exhibition_fixture.hpp"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

namespace exhibition_test {

Outcome run(const std::vector<std::string>& argv) {
    char pattern[] = "/tmp/exhibition-run-XXXXXX";
    const fs::path folder = ::mkdtemp(pattern);
    const fs::path out = folder / "out", err = folder / "err";
    const pid_t child = ::fork();
    if (child == 0) {
        const int in = ::open("/dev/null", O_RDONLY);
        const int o = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int e = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(in, 0);
        ::dup2(o, 1);
        ::dup2(e, 2);
        std::vector<char*> args;
        for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
        args.push_back(nullptr);
        ::execvp(args[0], args.data());
        ::_exit(127);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    Outcome outcome{WIFEXITED(status) ? WEXITSTATUS(status) : -1, contents(out), contents(err)};
    fs::remove_all(folder);
    return outcome;
}

std::string contents(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void write(const fs::path& file, const std::string& bytes) {
    std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
}

void ExhibitionFixture::SetUp() {
    char pattern[] = "/tmp/exhibition-test-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    scratch_ = pattern;
    fs::copy(KIOSK_CONTENT_DIR, content(), fs::copy_options::recursive);
}

void ExhibitionFixture::TearDown() {
    if (!scratch_.empty()) fs::remove_all(scratch_);
}

void ExhibitionFixture::write_small_exhibition() {
    fs::remove_all(content());
    fs::create_directories(content());
    std::string manifest = "welcome = texto.txt\n";
    for (const char* name : {"pikachu", "arbol", "harry", "mapa", "padrino"})
        manifest += std::string("[") + name + "]\ntitle_es = T\ntitle_en = T\nconsole_title = T\n"
                    "text_es = texto.txt\ntext_en = texto.txt\n";
    write(content() / "exhibition.txt", manifest);
    write(content() / "texto.txt", "Hola.\n");
}

void ExhibitionFixture::edit_manifest(const std::string& from, const std::string& to) {
    const fs::path manifest = content() / "exhibition.txt";
    std::string text = contents(manifest);
    const std::size_t at = text.find(from);
    ASSERT_NE(at, std::string::npos) << "the manifest has no '" << from << "'";
    for (std::size_t k = at; k != std::string::npos; k = text.find(from, k + to.size())) text.replace(k, from.size(), to);
    write(manifest, text);
}

Outcome ExhibitionFixture::make_content() {
    return run({MAKE_CONTENT, content().string(), "--header", made_header().string(), "--pictures",
                made_pictures().string(), "--drawn", KIOSK_DRAWN_PICTURES_DIR});
}

}  // namespace exhibition_test
