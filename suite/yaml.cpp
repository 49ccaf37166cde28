// Line-based recursive descent: a block is the run of lines indented deeper than its parent;
// flow collections may span lines until their brackets close.
#include "suite/yaml.hpp"

#include <fstream>
#include <sstream>

namespace suite::yaml {

// A missing key and a node that is not a mapping both give null. The pointer refers into this
// node's own fields, so it must not outlive them.
const node* node::find(const std::string& key) const {
    if (type != kind::mapping) return nullptr;
    for (const auto& [k, v] : fields)
        if (k == key) return &v;
    return nullptr;
}

namespace {

// One kept source line. The sequence method rewrites indent and text in place when an item opens a
// mapping.
struct line {
    int indent;
    std::string text;  // without indentation and comment
    // Counted from 1 over the source lines, dropped ones included, so that error messages point at
    // the real place.
    int number;
};

class parser {
public:
    parser(const std::string& text, std::string origin) : origin_(std::move(origin)) { split(text); }

    // Text with nothing but blanks and comments gives a default node. The first line's indentation
    // sets the top level, and a line left over after that block is an error, for example a key
    // that follows a top-level sequence.
    node document() {
        if (lines_.empty()) return node{};
        node n = block(lines_[0].indent);
        if (pos_ < lines_.size()) fail(lines_[pos_].number, "unexpected indentation");
        return n;
    }

private:
    std::vector<line> lines_;
    // Index of the next unread line. Each method leaves it on the first line it did not use, and
    // its caller goes on from there.
    std::size_t pos_ = 0;
    std::string origin_;

    [[noreturn]] void fail(int number, const std::string& why) const {
        throw error(origin_ + ":" + std::to_string(number) + ": " + why);
    }

    // Drops comments (a `#` at the start or after a blank, outside quotes) and blank lines.
    void split(const std::string& text) {
        std::istringstream in(text);
        std::string raw;
        int number = 0;
        while (std::getline(in, raw)) {
            ++number;
            if (!raw.empty() && raw.back() == '\r') raw.pop_back();
            // Starts afresh on each line, so a quote left open cannot hide comments on later
            // lines.
            char quote = 0;
            std::size_t end = raw.size();
            for (std::size_t i = 0; i < raw.size(); ++i) {
                const char c = raw[i];
                if (quote) {
                    if (c == quote) quote = 0;
                } else if (c == '"' || c == '\'') {
                    // A quote mark opens a quoted part only where a value or key can begin. The
                    // apostrophe in "don't # note" is therefore plain text, and the comment after
                    // it is still cut off.
                    if (i == 0 || raw[i - 1] == ' ' || raw[i - 1] == '[' || raw[i - 1] == '{' ||
                        raw[i - 1] == ',' || raw[i - 1] == ':' || raw[i - 1] == '-')
                        quote = c;
                } else if (c == '#' && (i == 0 || raw[i - 1] == ' ' || raw[i - 1] == '\t')) {
                    end = i;
                    break;
                }
            }
            raw.resize(end);
            while (!raw.empty() && (raw.back() == ' ' || raw.back() == '\t')) raw.pop_back();
            std::size_t indent = raw.find_first_not_of(' ');
            if (indent == std::string::npos) continue;
            if (raw[indent] == '\t') fail(number, "tab in indentation");
            lines_.push_back({static_cast<int>(indent), raw.substr(indent), number});
        }
    }

    // The dash needs a blank after it or must stand alone, so "-5" is not an item.
    static bool is_item(const std::string& t) { return t == "-" || t.rfind("- ", 0) == 0; }

    // Position of the `:` that ends a mapping key, or npos.
    static std::size_t key_colon(const std::string& t) {
        if (t.empty() || t[0] == '[' || t[0] == '{') return std::string::npos;
        std::size_t i = 0;
        // Starts the search at the closing quote, so a colon inside a quoted key does not end the
        // key.
        if (t[0] == '"' || t[0] == '\'') {
            i = t.find(t[0], 1);
            if (i == std::string::npos) return std::string::npos;
        }
        // Only a colon at the end or before a space counts, which keeps a value such as 12:30 a
        // scalar.
        for (; i < t.size(); ++i)
            if (t[i] == ':' && (i + 1 == t.size() || t[i + 1] == ' ')) return i;
        return std::string::npos;
    }

    node block(int indent) {
        const line& first = lines_[pos_];
        if (first.indent != indent) fail(first.number, "unexpected indentation");
        return is_item(first.text) ? sequence(indent) : mapping(indent);
    }

    node sequence(int indent) {
        node n;
        n.type = node::kind::sequence;
        n.line = lines_[pos_].number;
        // Stops without an error at a line of another indentation or one that is not an item; the
        // caller decides whether that line fits.
        while (pos_ < lines_.size() && lines_[pos_].indent == indent && is_item(lines_[pos_].text)) {
            line& l = lines_[pos_];
            // A lone "-" has no third character to start from, so it is treated as an item with an
            // empty rest.
            std::string rest = l.text.size() > 1 ? l.text.substr(2) : "";
            const std::size_t skip = rest.find_first_not_of(' ');
            if (skip == std::string::npos) {
                ++pos_;
                n.items.push_back(nested(indent, l.number));
            } else if (key_colon(rest.substr(skip)) != std::string::npos) {
                // "- key: value" opens a mapping whose keys line up with `key`.
                l.indent = indent + 2 + static_cast<int>(skip);
                // The line is rewritten but not consumed, so mapping reads it as its first key.
                // With "- a: 1" at indentation 0, it becomes "a: 1" at indentation 2, and a
                // following line "  b: 2" joins the same mapping.
                l.text = rest.substr(skip);
                n.items.push_back(mapping(l.indent));
            } else {
                ++pos_;
                n.items.push_back(inline_value(rest.substr(skip), l.number));
            }
        }
        return n;
    }

    node mapping(int indent) {
        node n;
        n.type = node::kind::mapping;
        n.line = lines_[pos_].number;
        while (pos_ < lines_.size() && lines_[pos_].indent == indent) {
            const line l = lines_[pos_];
            if (is_item(l.text)) fail(l.number, "sequence item inside a mapping");
            const std::size_t colon = key_colon(l.text);
            if (colon == std::string::npos) fail(l.number, "expected `key: value`");
            std::string key = l.text.substr(0, colon);
            if (!key.empty() && (key[0] == '"' || key[0] == '\'')) key = key.substr(1, key.size() - 2);
            // find returns the first match, so a second entry with the same key would be silently
            // unreachable.
            if (n.find(key)) fail(l.number, "duplicate key `" + key + "`");
            std::string rest = l.text.substr(colon + 1);
            const std::size_t skip = rest.find_first_not_of(' ');
            // Moves on before the value is read, since nested, sequence and inline_value all
            // expect pos_ to be on the line after the key.
            ++pos_;
            if (skip == std::string::npos) {
                // A sequence may sit at the key's own indentation.
                if (pos_ < lines_.size() && lines_[pos_].indent == indent && is_item(lines_[pos_].text))
                    n.fields.emplace_back(key, sequence(indent));
                else
                    n.fields.emplace_back(key, nested(indent, l.number));
            } else {
                n.fields.emplace_back(key, inline_value(rest.substr(skip), l.number));
            }
        }
        // A shallower line ends the mapping and belongs to the caller. A deeper one has no parent
        // here: "a: 1" followed by "  b: 2" fails, because the key already has its value.
        if (pos_ < lines_.size() && lines_[pos_].indent > indent) fail(lines_[pos_].number, "unexpected indentation");
        return n;
    }

    // The block under a key or item, or null when the next line is not deeper.
    node nested(int indent, int number) {
        // The depth of the child block is free: whatever its first line uses becomes its level.
        if (pos_ < lines_.size() && lines_[pos_].indent > indent) return block(lines_[pos_].indent);
        node n;
        n.line = number;
        return n;
    }

    // The text must not be empty; callers pass it from its first non-blank character on.
    node inline_value(std::string text, int number) {
        // Joined lines may have any indentation: "[1," and "2]" become "[1, 2]". If the lines run
        // out first, flow reports the error. Nodes and errors all carry the number of the line
        // where the collection opened.
        if (text[0] == '[' || text[0] == '{') {
            // Join continuation lines until the brackets balance.
            while (depth(text) > 0 && pos_ < lines_.size()) text += " " + lines_[pos_++].text;
            std::size_t i = 0;
            node n = flow(text, i, number);
            skip_blanks(text, i);
            if (i != text.size()) fail(number, "text after a flow collection");
            return n;
        }
        if (text[0] == '|' || text[0] == '>' || text[0] == '&' || text[0] == '*' || text[0] == '!')
            fail(number, "block scalars, anchors and tags are not supported");
        node n;
        n.type = node::kind::scalar;
        n.line = number;
        // Scalars stay text: 12 is kept as two characters, with no conversion to a number.
        n.text = scalar_text(text, number);
        return n;
    }

    // Brackets within quotes do not count. Both kinds share one counter, so a mismatched pair such
    // as "[a}" also comes to zero; flow then rejects it.
    static int depth(const std::string& t) {
        int d = 0;
        char quote = 0;
        for (char c : t) {
            if (quote) {
                if (c == quote) quote = 0;
            } else if (c == '"' || c == '\'') quote = c;
            else if (c == '[' || c == '{') ++d;
            else if (c == ']' || c == '}') --d;
        }
        return d;
    }

    static void skip_blanks(const std::string& t, std::size_t& i) {
        while (i < t.size() && (t[i] == ' ' || t[i] == '\t')) ++i;
    }

    std::string scalar_text(const std::string& t, int number) const {
        // The size test keeps a single quote character from passing as both the opening and the
        // closing one.
        if (t.size() >= 2 && (t[0] == '"' || t[0] == '\'') && t.back() == t[0]) return unquote(t, number);
        if (t[0] == '"' || t[0] == '\'') fail(number, "unterminated quoted scalar");
        return t;
    }

    // Expects the text with its surrounding quotes, whose kind selects the escape rules; the loop
    // skips the first and last character.
    std::string unquote(const std::string& t, int number) const {
        std::string out;
        for (std::size_t i = 1; i + 1 < t.size(); ++i) {
            if (t[0] == '"' && t[i] == '\\' && i + 2 < t.size()) {
                const char c = t[++i];
                // Only n and t are translated. After a backslash, any other character stands for
                // itself, which covers an escaped quote or backslash.
                out += c == 'n' ? '\n' : c == 't' ? '\t' : c;
            } else if (t[0] == '\'' && t[i] == '\'' && i + 2 < t.size() && t[i + 1] == '\'') {
                // In single quotes a doubled quote means one: 'it''s' gives it's. The extra step
                // below passes the second of the pair.
                out += '\'';
                ++i;
            } else if (t[i] == t[0]) {
                fail(number, "stray quote in a scalar");
            } else {
                out += t[i];
            }
        }
        return out;
    }

    // Recursive, with i as the cursor shared by all levels: each call leaves it just past the
    // value it read, where the enclosing call looks for a comma or its closing bracket.
    node flow(const std::string& t, std::size_t& i, int number) {
        skip_blanks(t, i);
        if (i >= t.size()) fail(number, "unexpected end of a flow collection");
        node n;
        n.line = number;
        if (t[i] != '[' && t[i] != '{') {
            n.type = node::kind::scalar;
            n.text = flow_scalar(t, i, number);
            return n;
        }
        const bool seq = t[i] == '[';
        const char close = seq ? ']' : '}';
        n.type = seq ? node::kind::sequence : node::kind::mapping;
        ++i;
        skip_blanks(t, i);
        // Empty collections must be caught here, since flow_scalar refuses an empty value.
        if (i < t.size() && t[i] == close) return ++i, n;
        for (;;) {
            if (seq) {
                n.items.push_back(flow(t, i, number));
            } else {
                skip_blanks(t, i);
                std::string key = flow_scalar(t, i, number);
                skip_blanks(t, i);
                // A quoted key may touch its value, as in {"a":1}. The unquoted {a:1} fails here,
                // because flow_scalar reads "a:1" as one scalar.
                if (i >= t.size() || t[i] != ':') fail(number, "expected `:` in a flow mapping");
                ++i;
                if (n.find(key)) fail(number, "duplicate key `" + key + "`");
                n.fields.emplace_back(key, flow(t, i, number));
            }
            skip_blanks(t, i);
            // A comma demands another entry, so "[a, ]" fails on the empty value after it.
            if (i < t.size() && t[i] == ',') {
                ++i;
                continue;
            }
            if (i < t.size() && t[i] == close) return ++i, n;
            fail(number, std::string("expected `,` or `") + close + "`");
        }
    }

    std::string flow_scalar(const std::string& t, std::size_t& i, int number) {
        if (i < t.size() && (t[i] == '"' || t[i] == '\'')) {
            const char q = t[i];
            std::size_t end = i + 1;
            for (;; ++end) {
                if (end >= t.size()) fail(number, "unterminated quoted scalar");
                // An escaped character is stepped over together with its backslash, so an escaped
                // quote does not end the scalar.
                if (q == '"' && t[end] == '\\') ++end;
                else if (q == '\'' && t[end] == q && end + 1 < t.size() && t[end + 1] == q) ++end;
                else if (t[end] == q) break;
            }
            // The slice includes both quotes, as unquote expects.
            std::string s = unquote(t.substr(i, end + 1 - i), number);
            i = end + 1;
            return s;
        }
        const std::size_t start = i;
        while (i < t.size() && t[i] != ',' && t[i] != ']' && t[i] != '}' &&
               !(t[i] == ':' && (i + 1 == t.size() || t[i + 1] == ' ')))
            ++i;
        std::string s = t.substr(start, i - start);
        while (!s.empty() && s.back() == ' ') s.pop_back();
        if (s.empty()) fail(number, "empty value in a flow collection");
        return s;
    }
};

}  // namespace

node parse(const std::string& text, const std::string& origin) { return parser(text, origin).document(); }

// The path doubles as the origin, so errors read as path, line number and reason. A carriage
// return at a line end is removed later, in split.
node parse_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw error(path + ": cannot read");
    std::ostringstream s;
    s << in.rdbuf();
    return parse(s.str(), path);
}

}  // namespace suite::yaml
