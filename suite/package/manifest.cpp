// Reading generators/generators.yaml (see manifest.hpp): one walk over the tree of folders, each
// folder's settings inherited by what it holds. Linear in the manifest's size and its counts.
#include "suite/package/manifest.hpp"

#include <openssl/evp.h>
#include <yaml-cpp/emitter.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <regex>
#include <set>
#include <stdexcept>

#include "suite/package/package.hpp"
#include "suite/package/yaml.hpp"

namespace suite {

namespace fs = std::filesystem;

// The order counts: a case's inline files are gathered by walking this list, so `in` comes out
// ahead of `ans` however the manifest orders its keys. The static is built once and handed out by
// reference.
const std::vector<std::string>& inline_extensions() {
    static const std::vector<std::string> exts{"in",           "ans",          "out",         "yaml",        "interaction",
                                               "in.statement", "ans.statement", "in.download", "ans.download"};
    return exts;
}

// The inline text extensions first, then the image ones. Building on inline_extensions() keeps the
// two lists in step: an extension added there appears here too, but an image added here does not
// become an inline key.
const std::vector<std::string>& case_extensions() {
    static const std::vector<std::string> exts = [] {
        std::vector<std::string> all = inline_extensions();
        for (const char* image : {"png", "jpg", "svg"}) all.push_back(image);
        return all;
    }();
    return exts;
}

long long command_seed(const std::string& salt, const std::string& command, int retry) {
    const std::string text = salt + command;
    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned int n = 0;
    // The length is checked along with the call because the code below reads bytes 60 to 63, which
    // only a 64-byte digest fills.
    if (!EVP_Digest(text.data(), text.size(), md, &n, EVP_sha512(), nullptr) || n != 64)
        throw std::runtime_error("SHA-512 is not available");
    // The digest as a big-endian integer modulo 2^31 is its last 31 bits.
    const std::uint32_t low = (std::uint32_t{md[60]} << 24) | (std::uint32_t{md[61]} << 16) |
                              (std::uint32_t{md[62]} << 8) | md[63];
    // The sum is made in 64 bits so that a retry near the top wraps instead of overflowing:
    // 2147483647 with retry 1 gives 2147483648, which modulo 2^31 is 0.
    return (static_cast<long long>(low & 0x7fffffffu) + retry) % (1LL << 31);
}

namespace {

// What a folder passes down to its contents. It is copied at each level, so a value set in one
// folder reaches what lies below it but not its siblings.
struct settings {
    std::string solution, salt;
    int retries = 1;
};

// Walks the tree depth first. folder() resolves a folder's settings and records its group, entry()
// decides whether a key is a folder or a case, and one_case() with command() fills in a case.
// Results gather in out_ in the order they are met, and the first rule broken ends the walk with
// an exception.
class reader {
public:
    reader(std::string file, std::string default_solution) : file_(std::move(file)) {
        base_.solution = std::move(default_solution);
    }

    // The result is moved out of the reader, so one reader serves one manifest. An empty file
    // gives a manifest without groups, not even the one for data/ itself.
    manifest read(const yaml::node& root) {
        if (root.type == yaml::node::kind::null) return {};
        if (!root.is_mapping()) fail(root.line, "expected a mapping");
        if (const yaml::node* g = root.find("generators")) read_generators(*g);
        folder(root, "", base_);
        return std::move(out_);
    }

private:
    std::string file_;
    settings base_;
    manifest out_;
    // Full paths of cases and folders together, so a case and a folder cannot share a path either.
    std::set<std::string> paths_;

    [[noreturn]] void fail(int line, const std::string& why) const {
        throw std::runtime_error(file_ + ":" + std::to_string(line) + ": " + why);
    }

    // Callers that let a null stand for "none", as own() does for `solution` and `random_salt`,
    // must test for it before they call this.
    std::string text(const yaml::node& n, const std::string& key) const {
        if (!n.is_scalar()) fail(n.line, "`" + key + "` must be a single value");
        return n.text;
    }

    void read_generators(const yaml::node& g) {
        if (!g.is_mapping()) fail(g.line, "`generators` must map names to lists of files");
        for (const auto& [name, files] : g.fields) {
            if (name.empty() || name.find('.') != std::string::npos || name.find('/') != std::string::npos)
                fail(files.line, "generator name `" + name + "` may not be empty or hold `.` or `/`");
            if (!files.is_sequence() || files.items.empty()) fail(files.line, name + ": expected a list of files");
            for (const auto& f : files.items) out_.generators[name].push_back(text(f, name));
        }
    }

    // A folder's own settings over those it inherits.
    settings own(const yaml::node& n, settings s) const {
        // A missing key keeps the inherited value, while a null one clears it: `solution:` with
        // nothing after it turns off the default solution for everything below, until a deeper
        // level names one.
        if (const yaml::node* v = n.find("solution")) {
            s.solution = v->type == yaml::node::kind::null ? "" : text(*v, "solution");
            if (!s.solution.empty() && (s.solution[0] != '/' || s.solution.find("..") != std::string::npos))
                fail(v->line, "`solution` is a path from the package root, starting with /");
        }
        if (const yaml::node* v = n.find("random_salt")) s.salt = v->type == yaml::node::kind::null ? "" : text(*v, "random_salt");
        if (const yaml::node* v = n.find("retries")) {
            const auto r = bounded_number(text(*v, "retries"), {0, 1000, ""});
            // The comparison with the truncated value refuses fractions: 2.5 becomes 2, which
            // differs.
            if (!r || *r != static_cast<int>(*r)) fail(v->line, "`retries` is a whole number from 1 to 1000");
            s.retries = static_cast<int>(*r);
        }
        return s;
    }

    void claim(const std::string& path, int line) {
        if (!paths_.insert(path).second) fail(line, "`" + path + "` is declared twice");
    }

    // A folder has `data`, `include` or a test_group.yaml; the keys of data/ itself are all folders.
    bool is_folder(const yaml::node& v, const std::string& prefix = "x/") const {
        if (prefix.empty()) return v.is_mapping() || v.type == yaml::node::kind::null;
        return v.is_mapping() && (v.find("data") || v.find("include") || v.find("test_group.yaml"));
    }

    // The group is recorded before the folder's data is walked, which is what puts parents ahead
    // of their children in the manifest's groups.
    void folder(const yaml::node& n, const std::string& path, const settings& inherited) {
        const settings s = own(n, inherited);
        manifest_group g;
        g.path = path;
        g.line = n.line;
        if (const yaml::node* t = n.find("test_group.yaml")) g.test_group = emit(*t);
        if (const yaml::node* inc = n.find("include")) {
            if (!inc->is_sequence()) fail(inc->line, "`include` is a list of names");
            for (const auto& i : inc->items) g.include.push_back(text(i, "include"));
        }
        out_.groups.push_back(std::move(g));
        const yaml::node* data = n.find("data");
        if (!data || data->type == yaml::node::kind::null) return;
        // The root has the path "", and adding a slash to it would both give paths a leading "/"
        // and hide from is_folder() that these keys lie directly under data/.
        const std::string prefix = path.empty() ? "" : path + "/";
        if (data->is_mapping()) {
            for (const auto& [name, v] : data->fields) entry(prefix, checked_name(name, v.line, false), v, s, "");
            return;
        }
        if (!data->is_sequence()) fail(data->line, "`data` is a mapping or a list of one-key mappings");
        // Numbered: cases (each value of a count its own number) and folders apart, each padded to
        // the width of its largest number.
        int cases = 0, folders = 0;
        // A first pass only counts, since the padding of the first number depends on the total. It
        // also checks that each item has exactly one key, so the second pass can take fields[0]
        // unchecked.
        for (const auto& item : data->items) {
            if (!item.is_mapping() || item.fields.size() != 1) fail(item.line, "each item of a `data` list is a mapping of one key");
            const yaml::node& v = item.fields[0].second;
            if (is_folder(v)) ++folders;
            else cases += static_cast<int>(count_values(v).size());
        }
        int case_no = 0, folder_no = 0;
        for (const auto& item : data->items) {
            const auto& [name, v] = item.fields[0];
            const std::string checked = checked_name(name, v.line, true);
            if (is_folder(v)) {
                const std::string number = padded(++folder_no, folders);
                // With 12 folders in the list, the third becomes "03-hard" if it is named `hard`,
                // and plain "03" if its name is empty.
                entry(prefix, checked.empty() ? number : number + "-" + checked, v, s, "");
            } else {
                std::vector<std::string> numbers;
                // k only counts the rounds; the numbers themselves rise. With 12 cases in the list
                // and 4 already numbered, an item with `count: 3` takes "05", "06" and "07".
                for (std::size_t k = count_values(v).size(); k > 0; --k) numbers.push_back(padded(++case_no, cases));
                entry(prefix, checked, v, s, "", &numbers);
            }
        }
    }

    // n must not have more digits than `most`, or the unsigned subtraction wraps to a huge length.
    // padded(7, 12) is "07".
    static std::string padded(int n, int most) {
        std::string s = std::to_string(n);
        return std::string(std::to_string(most).size() - s.size(), '0') + s;
    }

    // A name is a single path component, so a slash or a leading dot is refused. It may be empty
    // only in the list form, where the item's number supplies the name.
    std::string checked_name(const std::string& name, int line, bool may_be_empty) const {
        if ((name.empty() && !may_be_empty) || name.find('/') != std::string::npos || name == "." || name == ".." ||
            (!name.empty() && name[0] == '.'))
            fail(line, "`" + name + "` is not a name for a test case or group");
        return name;
    }

    // The values of `count` (none given: one case, {count} 1).
    std::vector<std::string> count_values(const yaml::node& v) const {
        const yaml::node* c = v.is_mapping() ? v.find("count") : nullptr;
        if (!c) return {"1"};
        auto whole = [&](const std::string& t) {
            const auto n = bounded_number(t, {-1e9, 1e9, ""});
            if (!n || *n != static_cast<long long>(*n)) fail(c->line, "`count` values are whole numbers");
            return static_cast<long long>(*n);
        };
        std::vector<std::string> out;
        // Three forms: a list is taken value by value in its own order, "3..=6" gives 3, 4, 5 and
        // 6, and a plain 3 gives 1, 2 and 3. The range form is tested before the plain number
        // because its text is not a number as a whole.
        if (c->is_sequence()) {
            for (const auto& i : c->items) out.push_back(std::to_string(whole(text(i, "count"))));
        } else if (const std::string t = text(*c, "count"); t.find("..=") != std::string::npos) {
            const long long lo = whole(t.substr(0, t.find("..="))), hi = whole(t.substr(t.find("..=") + 3));
            // Both ends belong to the range, so a difference of 99999 is the largest allowed and
            // gives 100000 values.
            if (hi < lo || hi - lo >= 100000) fail(c->line, "`count` range is empty or too long");
            for (long long i = lo; i <= hi; ++i) out.push_back(std::to_string(i));
        } else {
            const long long n = whole(t);
            if (n < 1 || n > 100) fail(c->line, "`count` is from 1 to 100");
            for (long long i = 1; i <= n; ++i) out.push_back(std::to_string(i));
        }
        if (out.empty()) fail(c->line, "`count` gives no value");
        return out;
    }

    // One key of a folder's data: a folder, or a case (several with a count). `numbers`: the
    // list form's numbers, one per count value.
    void entry(const std::string& prefix, const std::string& name, const yaml::node& v, const settings& s,
               const std::string&, const std::vector<std::string>* numbers = nullptr) {
        if (is_folder(v, prefix)) {
            claim(prefix + name, v.line);
            // An empty top-level folder has no settings or data to read, so its group is recorded
            // directly.
            if (v.type == yaml::node::kind::null) out_.groups.push_back({prefix + name, std::nullopt, {}, v.line});
            else folder(v, prefix + name, s);
            return;
        }
        const std::vector<std::string> counts = count_values(v);
        // Kept apart from the number of values: an explicit `count: 1` still adds its value to the
        // name, giving "random-1", where no `count` gives "random".
        const bool counted = v.is_mapping() && v.find("count");
        for (std::size_t k = 0; k < counts.size(); ++k) {
            std::string full = name;
            if (counted) full += (full.empty() ? "" : "-") + counts[k];
            // The list number goes in front of the name and count value: number "05", name
            // `random` and value 1 make "05-random-1", and with an empty name "05-1".
            if (numbers) full = full.empty() ? (*numbers)[k] : (*numbers)[k] + "-" + full;
            if (full.empty()) fail(v.line, "a test case needs a name");
            one_case(prefix + full, v, s, counts[k], counted);
        }
    }

    void one_case(const std::string& path, const yaml::node& v, const settings& inherited, const std::string& count,
                  bool counted) {
        claim(path, v.line);
        manifest_case c;
        c.path = path;
        c.line = v.line;
        settings s = inherited;
        std::string generate;
        if (v.type == yaml::node::kind::null) {
            c.kept = true;
        } else if (v.is_scalar()) {
            generate = v.text;
        } else if (v.is_mapping()) {
            yaml::mapping_reader r(v, file_);
            s = own(v, inherited);
            // Taken without using the result: own() and count_values() read the first four
            // straight from the node, and `match` has no effect on the case built here.
            for (const char* k : {"solution", "random_salt", "retries", "count", "match"}) r.take(k);
            if (const yaml::node* g = r.take("generate")) generate = text(*g, "generate");
            if (const yaml::node* cp = r.take("copy")) {
                c.copy = text(*cp, "copy");
                if (c.copy.empty() || c.copy[0] == '/' || c.copy.find("..") != std::string::npos)
                    fail(cp->line, "`copy` is a path below generators/ without an extension");
            }
            // Inline text is a file's lines: it ends with a newline.
            for (const auto& ext : inline_extensions())
                if (const yaml::node* f = r.take(ext)) {
                    // `yaml` may be written as a structure, which is turned back into text; the
                    // other inline keys must be single values. An empty value stays empty, without
                    // the newline added below.
                    std::string body = ext == "yaml" && !f->is_scalar() ? emit(*f) : text(*f, ext);
                    if (!body.empty() && body.back() != '\n') body += '\n';
                    c.files.emplace_back(ext, std::move(body));
                }
            r.finish();
            // Another inline file, such as `ans` alone, does not make a case: something has to
            // produce its input. An empty `generate` counts as none.
            if (generate.empty() && c.copy.empty() &&
                std::none_of(c.files.begin(), c.files.end(), [](const auto& f) { return f.first == "in"; }))
                fail(v.line, path + ": no `generate`, `copy` or `in` makes its input");
        } else {
            fail(v.line, path + ": a test case is a command, a mapping or empty");
        }
        c.solution = s.solution;
        // The cases of a count draw their seeds apart: after the first, the salt ends in ":<value - 1>".
        c.salt = s.salt;
        // Without this, a command that does not mention {count} would have the same text and so
        // the same seed for each value. It goes by value, not position: with salt "x", `count: [5,
        // 1]` gives "x:4" and then "x".
        if (counted && std::stoll(count) != 1) c.salt += ":" + std::to_string(std::stoll(count) - 1);
        c.retries = std::max(1, s.retries);
        if (!generate.empty()) command(c, generate, count, v.line);
        out_.cases.push_back(std::move(c));
    }

    void command(manifest_case& c, std::string text, const std::string& count, int line) {
        // {count} is replaced before the seed is looked for, so `{seed:{count}}` with value 2
        // becomes `{seed:2}` and is recognised. The loop ends because a count value is a number
        // and cannot bring in a new {count}.
        for (std::size_t at; (at = text.find("{count}")) != std::string::npos;) text.replace(at, 7, count);
        static const std::regex seed(R"(\{seed(:[0-9]+)?\})");
        const auto n = std::distance(std::sregex_iterator(text.begin(), text.end(), seed), std::sregex_iterator());
        if (n > 1) fail(line, c.path + ": `{seed}` may appear once in a command");
        c.seeded = n == 1;
        // The seed text is stored before blanks are changed and {name} is replaced, so neither
        // step affects the seed. The {seed} placeholder is still in it, and is left in the
        // command's words here as well.
        c.command_text = text;
        c.command = split_words(text);
        // A command written over several lines is split again with tabs and line breaks turned
        // into spaces. One pass replaces the three kinds together, hence the break after the first
        // one found.
        for (const char* blank : {"\t", "\n", "\r"})
            if (text.find(blank) != std::string::npos) {
                std::string words;
                for (char ch : text) words += (ch == '\t' || ch == '\n' || ch == '\r') ? ' ' : ch;
                c.command = split_words(words);
                break;
            }
        if (c.command.empty()) fail(line, c.path + ": an empty command");
        // Each case gets the same fixed base name, not its own path: "{name}.in" becomes
        // "testcase.in". This runs after splitting, so it works inside single words.
        for (auto& w : c.command)
            for (std::size_t at; (at = w.find("{name}")) != std::string::npos;) w.replace(at, 6, "testcase");
    }

    // A YAML value as the text of its own file: mappings in block style, lists in flow style.
    static std::string emit(const yaml::node& n) {
        YAML::Emitter y;
        put(y, n);
        std::string s = y.c_str();
        return s.empty() || s.back() == '\n' ? s : s + "\n";
    }

    // Writes one node and, by recursion, what it holds, in the order of the manifest.
    static void put(YAML::Emitter& y, const yaml::node& n) {
        switch (n.type) {
            case yaml::node::kind::null: y << YAML::Null; break;
            case yaml::node::kind::scalar:
                // Keeps a quoted scalar a string: "1" written back without its quotes would be
                // read as a number.
                if (n.quoted) y << YAML::DoubleQuoted;
                y << n.text;
                break;
            case yaml::node::kind::sequence:
                // Flow style also covers what is nested in the list, so a mapping inside it comes
                // out in braces.
                y << YAML::Flow << YAML::BeginSeq;
                for (const auto& i : n.items) put(y, i);
                y << YAML::EndSeq;
                break;
            case yaml::node::kind::mapping:
                y << YAML::BeginMap;
                for (const auto& [k, v] : n.fields) {
                    y << YAML::Key << k << YAML::Value;
                    put(y, v);
                }
                y << YAML::EndMap;
                break;
        }
    }
};

}  // namespace

manifest read_manifest(const std::string& dir, const std::string& default_solution) {
    // The same path opens the file and starts each error message the reader raises.
    const std::string file = (fs::path(dir) / "generators" / "generators.yaml").string();
    const yaml::node root = yaml::parse_file(file);
    return reader(file, default_solution).read(root);
}

}  // namespace suite
