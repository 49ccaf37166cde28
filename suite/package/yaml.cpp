// The tree is built from parser events on an explicit stack, so nothing here recurses with the
// input; the depth bound stops yaml-cpp's own recursive descent long before its stack runs out.
#include "suite/package/yaml.hpp"

#include <yaml-cpp/eventhandler.h>
#include <yaml-cpp/exceptions.h>
#include <yaml-cpp/parser.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <istream>

namespace suite::yaml {

// Linear scan in file order. The pointer refers into `fields`, so it goes stale once that vector
// grows; builder::add uses it just for a duplicate test and drops it before appending.
const node* node::find(const std::string& key) const {
    if (type != kind::mapping) return nullptr;
    for (const auto& [k, v] : fields)
        if (k == key) return &v;
    return nullptr;
}

// A wrong shape here is a caller's mistake, hence std::logic_error rather than the yaml error used
// for bad files.
mapping_reader::mapping_reader(const node& mapping, std::string origin) : mapping_(mapping), origin_(std::move(origin)) {
    if (!mapping.is_mapping()) throw std::logic_error("mapping_reader over a node that is not a mapping");
}

const node* mapping_reader::take(const std::string& key) {
    // A key is recorded before it is looked up, so asking twice for a key the file lacks throws as
    // well.
    if (std::find(taken_.begin(), taken_.end(), key) != taken_.end()) throw std::logic_error("key `" + key + "` taken twice");
    taken_.push_back(key);
    return mapping_.find(key);
}

// Call it after the last take(). It walks the file's keys rather than `taken_`, so a key that was
// asked for but is absent causes no error.
void mapping_reader::finish() const {
    for (const auto& [k, v] : mapping_.fields)
        if (std::find(taken_.begin(), taken_.end(), k) == taken_.end())
            throw error(origin_ + ":" + std::to_string(v.line) + ": unknown key `" + k + "`");
}

namespace {

class builder : public YAML::EventHandler {
public:
    explicit builder(std::string origin) : origin_(std::move(origin)) {}

    // Moves the tree out, so it can be called once per builder.
    node result() { return std::move(root_); }

    void OnDocumentStart(const YAML::Mark&) override {}
    void OnDocumentEnd() override {}
    void OnNull(const YAML::Mark& m, YAML::anchor_t) override { add(leaf(node::kind::null, "", m)); }
    void OnAlias(const YAML::Mark& m, YAML::anchor_t) override { fail(m, "aliases are not supported"); }
    void OnAnchor(const YAML::Mark& m, const std::string&) override { fail(m, "anchors are not supported"); }
    void OnScalar(const YAML::Mark& m, const std::string& tag, YAML::anchor_t, const std::string& value) override {
        node n = leaf(node::kind::scalar, value, m);
        n.quoted = tag == "!";  // the parser's tag of a quoted or block scalar without a tag of its own
        add(std::move(n));
    }
    void OnSequenceStart(const YAML::Mark& m, const std::string&, YAML::anchor_t, YAML::EmitterStyle::value) override {
        open(node::kind::sequence, m);
    }
    void OnSequenceEnd() override { close(); }
    void OnMapStart(const YAML::Mark& m, const std::string&, YAML::anchor_t, YAML::EmitterStyle::value) override {
        open(node::kind::mapping, m);
    }
    void OnMapEnd() override { close(); }

    // Marks count lines from 0, so one is added here. Node lines already have it from leaf() and
    // go to the int overload as they are.
    [[noreturn]] void fail(const YAML::Mark& m, const std::string& why) const { fail(m.line + 1, why); }
    [[noreturn]] void fail(int line, const std::string& why) const {
        throw error(origin_ + ":" + std::to_string(line) + ": " + why);
    }

private:
    struct frame {
        node n;
        bool has_key = false;  // mappings alternate key, value
        std::string key;
    };
    std::string origin_;
    std::vector<frame> open_;
    node root_;

    static node leaf(node::kind k, const std::string& text, const YAML::Mark& m) {
        node n;
        n.type = k;
        n.text = text;
        n.line = m.line + 1;
        return n;
    }

    // The test runs before the push: with max_depth 64, the 64th nested collection opens and the
    // 65th is refused.
    void open(node::kind k, const YAML::Mark& m) {
        if (static_cast<int>(open_.size()) >= max_depth)
            fail(m, "nested deeper than " + std::to_string(max_depth) + " levels");
        open_.push_back({leaf(k, "", m), false, {}});
    }

    // The frame must leave the stack before add(), which files the node under whatever is then on
    // top: its parent, or the root when the stack is empty.
    void close() {
        node n = std::move(open_.back().n);
        open_.pop_back();
        add(std::move(n));
    }

    void add(node n) {
        if (open_.empty()) {
            root_ = std::move(n);
            return;
        }
        frame& f = open_.back();
        if (f.n.is_sequence()) {
            f.n.items.push_back(std::move(n));
        } else if (!f.has_key) {
            // An empty or null key (`: x`, `~: x`) is a valid one: it reads as the empty name.
            if (n.type == node::kind::null) n.type = node::kind::scalar;
            if (!n.is_scalar()) fail(n.line, "a key must be a single value");
            if (f.n.find(n.text)) fail(n.line, "duplicate key `" + n.text + "`");
            f.key = std::move(n.text);
            f.has_key = true;
        } else {
            f.n.fields.emplace_back(std::move(f.key), std::move(n));
            f.has_key = false;
        }
    }
};

// yaml-cpp tokenises ahead of its events, so a long run of `[` or of ever deeper lines would cost
// time and memory before the builder saw the depth: nesting is bounded here first. Brackets are
// counted outside quotes and comments, block levels by indentation and `- ` items. Over-counting
// (a bracket in a plain scalar) only matters beyond max_depth.
void check_depth(const std::string& text, const builder& b) {
    // `line` goes up at each line start, so it is 1-based and fits the int overload of fail().
    int flow = 0, line = 0;
    std::vector<std::size_t> indents;  // of the open block levels
    char quote = 0;
    auto too_deep = [&](std::size_t levels) {
        if (levels > static_cast<std::size_t>(max_depth)) b.fail(line, "nested deeper than " + std::to_string(max_depth) + " levels");
    };
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (i == 0 || text[i - 1] == '\n') {
            ++line;
            // Inside quotes or brackets, indentation does not open or close block levels.
            if (!quote && flow == 0) {
                std::size_t at = text.find_first_not_of(' ', i);
                if (at == std::string::npos) break;
                if (text[at] != '\n' && text[at] != '#' && text[at] != '\r') {
                    while (!indents.empty() && indents.back() > at - i) indents.pop_back();
                    // With levels at 0, 2 and 4, a line at column 2 drops 4 and adds nothing; a
                    // line at column 3 drops 4 and adds 3.
                    if (indents.empty() || indents.back() < at - i) indents.push_back(at - i);
                    std::size_t items = 0;
                    while (text.compare(at, 2, "- ") == 0) at = text.find_first_not_of(' ', at + 1), ++items;
                    // Items count for their own line and are not kept in `indents`: `- - a` at
                    // column 0 gives one level plus two items, 3 in all.
                    too_deep(indents.size() + items);
                }
            }
        }
        const char c = text[i], prev = i ? text[i - 1] : ' ';
        if (quote) {
            // A backslash in double quotes skips the next character, so an escaped quote does not
            // end the string.
            if (quote == '"' && c == '\\') ++i;
            else if (c == quote) quote = 0;
        } else if ((c == '"' || c == '\'') && (prev == ' ' || prev == '\n' || prev == '[' || prev == '{' || prev == ',' || prev == ':')) {
            // Demanding a separator before the quote keeps the apostrophe in `don't` from opening
            // a string and hiding later brackets.
            quote = c;
        } else if (c == '#' && (prev == ' ' || prev == '\n' || prev == '\t')) {
            while (i + 1 < text.size() && text[i + 1] != '\n') ++i;
        } else if (c == '[' || c == '{') {
            too_deep(indents.size() + ++flow);
        } else if ((c == ']' || c == '}') && flow > 0) {
            --flow;
        }
    }
}

}  // namespace

// Reads the text in place: the parser needs a stream, the text need not be copied into one.
struct text_buffer : std::streambuf {
    // Borrows the text, which must outlive the buffer. Once the get area is used up, the default
    // underflow() reports end of file, so nothing needs overriding.
    explicit text_buffer(const std::string& text) {
        char* p = const_cast<char*>(text.data());  // only read: the get area
        setg(p, p, p + text.size());
    }
};

node parse(const std::string& text, const std::string& origin) {
    text_buffer buffer(text);
    std::istream in(&buffer);
    builder b(origin);
    // Must come before the parser reads anything.
    check_depth(text, b);
    try {
        YAML::Parser parser(in);
        // Text without a document yields a null node, not an error.
        if (!parser.HandleNextDocument(b)) return node{};
        builder rest(origin);
        // The second document gets its own builder, so it cannot overwrite the first tree, and its
        // root's line places the message.
        if (parser.HandleNextDocument(rest)) b.fail(rest.result().line, "more than one document");
    } catch (const YAML::Exception& e) {
        b.fail(e.mark, e.msg);
    }
    return b.result();
}

node parse_file(const std::string& path) {
    if (std::filesystem::is_directory(path)) throw error(path + ": a folder, not a file");
    // Opening at the end makes tellg() give the size; the seek back to 0 is then needed before
    // reading.
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) throw error(path + ": cannot read");
    std::string text(static_cast<std::size_t>(in.tellg()), '\0');
    in.seekg(0);
    if (!in.read(text.data(), static_cast<std::streamsize>(text.size()))) throw error(path + ": cannot read");
    return parse(text, path);
}

}  // namespace suite::yaml
