#include "exhibition.hpp"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>

#include "manifest.hpp"
#include "narration_checks.hpp"
#include "title_checks.hpp"

namespace exhibition {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view welcome_key = "welcome", welcome_heard_key = "welcome_heard";
constexpr std::array<std::string_view, 8> picture_keys{"title_es", "title_en", "console_title", "text_es",
                                                       "text_en",  "picture",  "heard_es",      "heard_en"};
constexpr std::array<std::string_view, 3> optional_keys{"picture", "heard_es", "heard_en"};

// "to da la; le n ge i H": the spoken forms a curator heard and kept.
std::vector<std::string> heard_forms(const ManifestValue* value) {
    std::vector<std::string> forms;
    if (!value) return forms;
    for (std::size_t start = 0; start <= value->utf8.size();) {
        const std::size_t end = std::min(value->utf8.find(';', start), value->utf8.size());
        std::string form = value->utf8.substr(start, end - start);
        form.erase(0, form.find_first_not_of(' '));
        form.erase(form.find_last_not_of(' ') + 1);
        if (!form.empty()) forms.push_back(form);
        start = end + 1;
    }
    return forms;
}

std::string listed(auto names, std::string_view before, std::string_view after) {
    std::string text;
    for (std::size_t k = 0; k < names.size(); ++k) {
        if (k > 0) text += k + 1 == names.size() ? " and " : ", ";
        text += std::string(before) + std::string(names[k]) + std::string(after);
    }
    return text;
}

std::string picture_headings() {
    std::array<std::string_view, catalogue.size()> names;
    std::transform(catalogue.begin(), catalogue.end(), names.begin(), [](const CataloguePicture& p) { return p.name; });
    return listed(names, "[", "]");
}

class Loader {
public:
    explicit Loader(const fs::path& folder) : manifest_(folder / manifest_name) { exhibition_.folder = folder; }

    Exhibition load() {
        std::string problem;
        const std::optional<std::string> bytes = read_file(manifest_, problem);
        if (!bytes) {
            error({manifest_, 0, 0}, problem + ": the content folder needs its " + std::string(manifest_name));
            return std::move(exhibition_);
        }
        const std::vector<ManifestSection> sections = parse_manifest(*bytes, manifest_, exhibition_.diagnostics);
        top(sections.front());
        for (std::size_t k = 1; k < sections.size(); ++k) section(sections[k]);
        for (std::size_t k = 0; k < catalogue.size(); ++k)
            if (!seen_[k])
                error({manifest_, 0, 0}, "there is no [" + std::string(catalogue[k].name) +
                                             "] heading: each of the kiosk's five pictures needs its titles and texts");
        return std::move(exhibition_);
    }

private:
    void error(Position where, std::string message) {
        error(exhibition_.diagnostics, std::move(where), std::move(message));
    }
    static void error(Diagnostics& out, Position where, std::string message) {
        out.push_back({Severity::error, std::move(where), std::move(message)});
    }
    Position at(Place place) const { return {manifest_, place.line, place.column}; }

    static std::optional<std::string> read_file(const fs::path& file, std::string& problem) {
        std::ifstream in(file, std::ios::binary);
        if (!in) {
            problem = "cannot open " + file.string() + " (" + std::strerror(errno) + ")";
            return std::nullopt;
        }
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (in.bad()) {
            problem = "cannot read " + file.string() + " (" + std::strerror(errno) + ")";
            return std::nullopt;
        }
        return bytes;
    }

    // A file the manifest names, relative to the content folder and inside it, so that the
    // folder is all a museum copies and all the build watches.
    std::optional<fs::path> named_file(const ManifestValue& value, Diagnostics& out) {
        const fs::path name(value.utf8);
        if (value.utf8.empty()) {
            error(out, at(value.value_at), "'" + value.key + "' names no file: give the file's name");
            return std::nullopt;
        }
        if (name.is_absolute() || std::find(name.begin(), name.end(), "..") != name.end()) {
            error(out, at(value.value_at),
                  "'" + value.utf8 + "' lies outside the content folder: put the file in " +
                      exhibition_.folder.string() + " and give its name there");
            return std::nullopt;
        }
        const fs::path file = exhibition_.folder / name;
        if (!fs::is_regular_file(file)) {
            error(out, at(value.value_at),
                  "there is no file '" + value.utf8 + "' in " + exhibition_.folder.string() +
                      ": check its name (capitals count)");
            return std::nullopt;
        }
        return file;
    }

    // `heard_line`: the manifest's line that lists the spoken forms kept for this text.
    Narration narration(std::string name, const ManifestValue& value, const ManifestValue* heard,
                        const std::string& heard_line) {
        Narration narration{std::move(name), {exhibition_.folder / value.utf8, {}, {}, {}}, {}};
        // What keeps the text from being read is said with the text, so that a tool that wants
        // one narration sees it.
        const std::optional<fs::path> file = named_file(value, narration.diagnostics);
        if (!file) return narration;
        std::string problem;
        std::optional<std::string> bytes = read_file(*file, problem);
        if (!bytes) {
            error(narration.diagnostics, at(value.value_at), problem);
            return narration;
        }
        // Editors end a file with a line break; the text is what comes before it.
        if (bytes->ends_with('\n')) bytes->pop_back();
        if (bytes->ends_with('\r')) bytes->pop_back();
        narration.text = decode_utf8(*bytes, *file, {}, narration.diagnostics);
        if (!has_errors(narration.diagnostics)) {
            const std::vector<std::string> forms = heard_forms(heard);
            std::vector<bool> used(forms.size());
            check_narration(narration.text, narration.diagnostics, forms, &used, heard_line);
            for (std::size_t k = 0; k < forms.size(); ++k)
                if (!used[k])
                    narration.diagnostics.push_back({Severity::warning, at(heard->value_at),
                                                     "'" + heard->key + "' lists `" + forms[k] + "`, and " +
                                                         value.utf8 +
                                                         " no longer makes the engine say it: take it out"});
        }
        return narration;
    }

    Latin1Text title(const ManifestValue& value, void (*check)(const Latin1Text&, Diagnostics&)) {
        Diagnostics found;
        Latin1Text text = decode_utf8(value.utf8, manifest_, value.value_at, found);
        if (!has_errors(found)) check(text, found);
        exhibition_.diagnostics.insert(exhibition_.diagnostics.end(), found.begin(), found.end());
        return text;
    }

    void top(const ManifestSection& top) {
        for (const ManifestValue& value : top.values)
            if (value.key != welcome_key && value.key != welcome_heard_key)
                error(at(value.key_at), "'" + value.key + "' belongs under a picture's heading: only '" +
                                            std::string(welcome_key) + " = FILE' and '" +
                                            std::string(welcome_heard_key) + " = ...' come before the first heading");
        if (const ManifestValue* welcome = top.find(welcome_key))
            exhibition_.welcome = narration("texto_presentacion", *welcome, top.find(welcome_heard_key),
                                            "'" + std::string(welcome_heard_key) + " = ...' (after 'welcome = ...')");
        else
            error({manifest_, 0, 0},
                  "there is no 'welcome = FILE' line before the first heading: name the file of "
                  "the welcome the kiosk speaks");
    }

    void section(const ManifestSection& section) {
        const auto known = std::find_if(catalogue.begin(), catalogue.end(),
                                        [&](const CataloguePicture& p) { return p.name == section.name; });
        if (known == catalogue.end()) {
            error(at(section.at),
                  "the kiosk has no picture '" + section.name + "': its pictures are " + picture_headings());
            return;
        }
        const std::size_t index = static_cast<std::size_t>(known - catalogue.begin());
        if (seen_[index]) return;  // the parser has said it is given twice
        seen_[index] = true;
        for (const ManifestValue& value : section.values)
            if (std::find(picture_keys.begin(), picture_keys.end(), value.key) == picture_keys.end())
                error(at(value.key_at),
                      "a picture has no '" + value.key + "': its keys are " + listed(picture_keys, "", ""));
        bool complete = true;
        for (std::string_view key : picture_keys)
            if (std::find(optional_keys.begin(), optional_keys.end(), key) == optional_keys.end() &&
                section.find(key) == nullptr) {
                error(at(section.at), "[" + section.name + "] has no '" + std::string(key) + " = ...' line: add it");
                complete = false;
            }
        if (!complete) return;

        Picture& picture = exhibition_.pictures[index];
        picture.name = known->name;
        picture.bitmap_file = known->bitmap_file;
        picture.number = static_cast<int>(index) + 1;
        picture.title_es = title(*section.find("title_es"), check_menu_title);
        picture.title_en = title(*section.find("title_en"), check_menu_title);
        picture.console_title = title(*section.find("console_title"), check_console_title);
        for (const char* language : {"es", "en"}) {
            const std::string heard = std::string("heard_") + language;
            (language[1] == 's' ? picture.text_es : picture.text_en) =
                narration(picture.name + "_" + language, *section.find(std::string("text_") + language),
                          section.find(heard), "'" + heard + " = ...' under [" + picture.name + "]");
        }
        if (const ManifestValue* source = section.find("picture"); source != nullptr && !source->utf8.empty()) {
            picture.source = named_file(*source, exhibition_.diagnostics);
            picture.source_named_at = at(source->value_at);
        }
    }

    fs::path manifest_;
    Exhibition exhibition_;
    std::array<bool, catalogue.size()> seen_{};
};

}  // namespace

std::vector<const Narration*> Exhibition::narrations() const {
    std::vector<const Narration*> all{&welcome};
    for (const Picture& picture : pictures) {
        all.push_back(&picture.text_es);
        all.push_back(&picture.text_en);
    }
    return all;
}

const Narration* Exhibition::narration(std::string_view name) const {
    for (const Narration* n : narrations())
        if (n->name == name) return n;
    return nullptr;
}

Diagnostics Exhibition::all_diagnostics() const {
    Diagnostics all = diagnostics;
    for (const Narration* n : narrations()) all.insert(all.end(), n->diagnostics.begin(), n->diagnostics.end());
    return all;
}

Exhibition load_exhibition(const std::filesystem::path& folder) { return Loader(folder).load(); }

}  // namespace exhibition
