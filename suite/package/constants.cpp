// problem.yaml's constants and the two forms of their use.
#include "suite/package/constants.hpp"

#include <cctype>
#include <filesystem>
#include <stdexcept>
#include <string_view>

#include "support/files.hpp"

namespace suite {

namespace {

[[noreturn]] void fail(const std::string& file, int line, const std::string& why) {
    throw std::runtime_error(file + ":" + std::to_string(line) + ": " + why);
}

// Names hold no dot, which is what lets `lookup` split a key at its first dot without ambiguity.
// The casts matter because `std::isdigit` and `std::isalnum` are undefined for negative `char`
// values, such as bytes of UTF-8 text.
bool is_name(std::string_view s) {
    if (s.empty() || std::isdigit(static_cast<unsigned char>(s[0]))) return false;
    for (const char c : s)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_') return false;
    return true;
}

// The text of `name` or `name.variant`, or nullptr when no constant has it.
const std::string* lookup(std::string_view key, const constant_table& constants) {
    const auto dot = key.find('.');
    // Without a dot, `substr(0, npos)` takes the whole key and the variant is `value`: `n` reads
    // `n`/`value`, `n.max` reads `n`/`max`.
    const std::string name(key.substr(0, dot)), variant(dot == std::string_view::npos ? "value" : key.substr(dot + 1));
    const auto c = constants.find(name);
    if (c == constants.end()) return nullptr;
    const auto v = c->second.find(variant);
    return v == c->second.end() ? nullptr : &v->second;
}

// Replaces each `open KEY close` whose KEY names a constant.
std::string replace(const std::string& text, const constant_table& constants, std::string_view open, std::string_view close) {
    if (constants.empty()) return text;
    std::string out;
    out.reserve(text.size());
    std::size_t at = 0;
    for (std::size_t start; (start = text.find(open, at)) != std::string::npos;) {
        const std::size_t key = start + open.size(), end = text.find(close, key);
        // With no closing mark after this point no later opening can match either, so the rest is
        // copied unchanged by the last append.
        if (end == std::string::npos) break;
        const std::string_view k(text.data() + key, end - key);
        // A key over 200 characters is not looked up and its text stays, which avoids copying a
        // long stretch between distant braces as a key.
        const std::string* value = k.size() <= 200 ? lookup(k, constants) : nullptr;
        out.append(text, at, start - at);
        if (value) {
            // The search goes on in `text`, not in `out`, so a constant's text that itself holds
            // `{{other}}` is not expanded again.
            out += *value;
            at = end + close.size();
        } else {
            // With `name` = 5, the first key of `{{{name}}}` is `{name`, which is unknown; one
            // brace is copied, the next search finds `name`, and the result is `{5}`.
            out += text[start];  // the sequence may start one character on: `{{{name}}}`
            at = start + 1;
        }
    }
    out.append(text, at, std::string::npos);
    return out;
}

}  // namespace

constant_table read_constants(const yaml::node& n, const std::string& file) {
    if (!n.is_mapping()) fail(file, n.line, "constants must be a mapping of names to values");
    constant_table out;
    for (const auto& [name, value] : n.fields) {
        if (!is_name(name)) fail(file, value.line, "constant name `" + name + "` is not a name ([A-Za-z_][A-Za-z0-9_]*)");
        auto& variants = out[name];
        if (value.is_scalar()) {
            // A plain `n: 5` is stored just as `n: {value: 5}` would be, so `lookup` needs no
            // separate case.
            variants["value"] = value.text;
            continue;
        }
        if (!value.is_mapping()) fail(file, value.line, "constant `" + name + "` must be a value or a mapping with `value`");
        for (const auto& [variant, text] : value.fields) {
            if (!is_name(variant)) fail(file, text.line, "constant `" + name + "`: variant `" + variant + "` is not a name");
            if (!text.is_scalar()) fail(file, text.line, "constant `" + name + "." + variant + "` must be a single value");
            variants[variant] = text.text;
        }
        // `{{name}}` reads this entry, so a mapping with only other variants, or an empty one, is
        // refused here.
        if (!variants.count("value")) fail(file, value.line, "constant `" + name + "` has no `value`");
    }
    return out;
}

std::string substitute_constants(const std::string& text, const constant_table& constants) {
    return replace(text, constants, "{{", "}}");
}

std::string substitute_latex_constants(const std::string& text, const constant_table& constants) {
    return replace(text, constants, "\\constant{", "}");
}

void copy_with_constants(const std::filesystem::path& from, const std::filesystem::path& to, const constant_table& constants) {
    namespace fs = std::filesystem;
    // This test comes first because `is_directory` follows links and would let a linked folder
    // into the recursion below.
    if (fs::is_symlink(from) && fs::is_directory(from)) return;
    if (fs::is_directory(from)) {
        fs::create_directories(to);
        for (const auto& e : fs::directory_iterator(from)) copy_with_constants(e.path(), to / e.path().filename(), constants);
        return;
    }
    if (!fs::is_regular_file(from)) return;
    const std::string text = substitute_constants(support::read_file(from.string()), constants);
    // The comparison is with the substituted text, so a changed constant rewrites the copy even
    // when `from` is the same.
    if (fs::exists(to) && support::read_file(to.string()) == text) return;
    fs::create_directories(to.parent_path());
    support::replace_file(to.string(), text);
    // Set after the text is written, so that an executable script stays executable in the copy.
    fs::permissions(to, fs::status(from).permissions());
}

}  // namespace suite
