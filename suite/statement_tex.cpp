// Markdown statement to a LaTeX body: block parse (headings, paragraphs, nested lists, fences)
// then inline rendering (math, code, emphasis, escaping). Linear in the text, except that emphasis
// look-ahead is quadratic in a paragraph full of unmatched `*` / `_`.
#include "suite/statement_tex.hpp"

#include <cstddef>
#include <map>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

namespace suite {

namespace {

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }
// Bytes of multi-byte UTF-8 count as word characters, so intraword `_` stays literal after letters.
bool is_word(char c) {
    const auto u = static_cast<unsigned char>(c);
    return is_digit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || u >= 0x80;
}
bool is_ascii_punct(char c) {
    return (c >= '!' && c <= '/') || (c >= ':' && c <= '@') || (c >= '[' && c <= '`') || (c >= '{' && c <= '~');
}

// Escapes one character for text mode; `<`, `>` and `|` are named because OT1 fonts misprint them.
void escape_char(char c, std::string& out) {
    switch (c) {
        case '\\': out += "\\textbackslash{}"; break;
        case '{': out += "\\{"; break;
        case '}': out += "\\}"; break;
        case '$': out += "\\$"; break;
        case '&': out += "\\&"; break;
        case '%': out += "\\%"; break;
        case '#': out += "\\#"; break;
        case '_': out += "\\_"; break;
        case '~': out += "\\textasciitilde{}"; break;
        case '^': out += "\\textasciicircum{}"; break;
        case '<': out += "\\textless{}"; break;
        case '>': out += "\\textgreater{}"; break;
        case '|': out += "\\textbar{}"; break;
        default: out += c;
    }
}

// The statements' non-ASCII symbols, which a plain LaTeX set-up does not take as they are.
struct symbol {
    std::string_view utf8;
    const char* math;
    const char* text;
};
constexpr symbol symbols[] = {
    {"\u2264", "\\le ", "$\\le$"},      {"\u2265", "\\ge ", "$\\ge$"},
    {"\u2260", "\\ne ", "$\\ne$"},      {"\u00b7", "\\cdot ", "$\\cdot$"},
    {"\u00d7", "\\times ", "$\\times$"}, {"\u2212", "-", "$-$"},
    {"\u2013", "-", "--"},               {"\u2026", "\\ldots ", "\\ldots{}"},
};

// Writes the symbol at s[i] and steps over it; false when there is none.
bool put_symbol(std::string_view s, std::size_t& i, bool math, std::string& out) {
    for (const auto& sym : symbols)
        if (s.substr(i, sym.utf8.size()) == sym.utf8) {
            out += math ? sym.math : sym.text;
            i += sym.utf8.size();
            return true;
        }
    return false;
}

std::string escape(std::string_view s) {
    std::string out;
    for (std::size_t i = 0; i < s.size();)
        if (!put_symbol(s, i, false, out)) escape_char(s[i++], out);
    return out;
}

std::string math_text(std::string_view s) {
    std::string out;
    for (std::size_t i = 0; i < s.size();)
        if (!put_symbol(s, i, true, out)) out += s[i++];
    return out;
}

std::string trim(std::string_view s) {
    std::size_t b = 0, e = s.size();
    while (b < e && is_space(s[b])) ++b;
    while (e > b && is_space(s[e - 1])) --e;
    return std::string(s.substr(b, e - b));
}

// ---- inline ----

class Inline {
public:
    explicit Inline(std::string_view s) : s_(s) {}

    std::string render(std::size_t from, std::size_t to) const {
        std::string out;
        std::size_t i = from;
        while (i < to) {
            const char c = s_[i];
            if (c == '\\' && i + 1 < to && is_ascii_punct(s_[i + 1])) {
                escape_char(s_[i + 1], out);
                i += 2;
            } else if (c == '`') {
                const std::size_t run = run_length(i, to);
                if (auto close = code_close(i, run, to)) {
                    out += "\\texttt{" + code_text(i + run, *close) + "}";
                    i = *close + run;
                } else {
                    out.append(run, '`');
                    i += run;
                }
            } else if (c == '$') {
                if (auto end = math_end(i, to)) {
                    out += math_text(s_.substr(i, *end - i));
                    i = *end;
                } else {
                    out += "\\$";
                    ++i;
                }
            } else if (c == '*' || c == '_') {
                const std::size_t run = run_length(i, to);
                std::optional<std::size_t> close;
                if (run <= 2 && can_open(i, run, to)) close = find_close(i + run, c, run, to);
                if (close) {
                    out += run == 2 ? "\\textbf{" : "\\emph{";
                    out += render(i + run, *close);
                    out += '}';
                    i = *close + run;
                } else {
                    for (std::size_t k = 0; k < run; ++k) escape_char(c, out);
                    i += run;
                }
            } else if (!put_symbol(s_, i, false, out)) {
                escape_char(c, out);
                ++i;
            }
        }
        return out;
    }

private:
    std::size_t run_length(std::size_t i, std::size_t to) const {
        std::size_t j = i;
        while (j < to && s_[j] == s_[i]) ++j;
        return j - i;
    }

    // Start of a closing backtick run of exactly `run` ticks.
    std::optional<std::size_t> code_close(std::size_t i, std::size_t run, std::size_t to) const {
        std::size_t j = i + run;
        while (j < to) {
            if (s_[j] != '`') {
                ++j;
                continue;
            }
            const std::size_t r = run_length(j, to);
            if (r == run) return j;
            j += r;
        }
        return std::nullopt;
    }

    std::string code_text(std::size_t from, std::size_t to) const {
        std::string text(s_.substr(from, to - from));
        for (char& c : text)
            if (c == '\n') c = ' ';
        // One padding space each side lets a span start or end with a backtick.
        if (text.size() >= 2 && text.front() == ' ' && text.back() == ' ' &&
            text.find_first_not_of(' ') != std::string::npos)
            text = text.substr(1, text.size() - 2);
        return escape(text);
    }

    // End (one past the closing dollars) of `$...$` or `$$...$$` starting at i. Like the usual
    // Markdown dialects, `$` opens only before a non-blank and closes only after one and not before
    // a digit, so prices such as "$5 and $10" stay text.
    std::optional<std::size_t> math_end(std::size_t i, std::size_t to) const {
        const bool display = i + 1 < to && s_[i + 1] == '$';
        const std::size_t open = display ? 2 : 1;
        const std::size_t body = i + open;
        if (body >= to) return std::nullopt;
        if (!display && is_space(s_[body])) return std::nullopt;
        for (std::size_t j = body; j < to; ++j) {
            if (s_[j] == '\\') {
                ++j;
                continue;
            }
            if (s_[j] != '$' || j == body) continue;
            if (display) {
                if (j + 1 < to && s_[j + 1] == '$') return j + 2;
                continue;
            }
            if (is_space(s_[j - 1]) || (j + 1 < to && is_digit(s_[j + 1]))) continue;
            return j + 1;
        }
        return std::nullopt;
    }

    bool can_open(std::size_t i, std::size_t run, std::size_t to) const {
        if (i + run >= to || is_space(s_[i + run])) return false;
        return s_[i] == '*' || i == 0 || !is_word(s_[i - 1]);
    }

    bool can_close(std::size_t j, std::size_t run, std::size_t to) const {
        if (j == 0 || is_space(s_[j - 1])) return false;
        return s_[j] == '*' || j + run >= to || !is_word(s_[j + run]);
    }

    // Start of the delimiter run that closes an opener of `run` x `c`; code spans, math and
    // complete inner emphasis are skipped whole so their delimiters cannot close it.
    std::optional<std::size_t> find_close(std::size_t from, char c, std::size_t run, std::size_t to) const {
        // Memoised: unmatched openers would otherwise rescan each other's tails exponentially often.
        const auto key = std::make_pair(from, to);
        if (const auto hit = memo_.find(key); hit != memo_.end()) return hit->second;
        return memo_[key] = scan_close(from, c, run, to);
    }

    std::optional<std::size_t> scan_close(std::size_t from, char c, std::size_t run, std::size_t to) const {
        std::size_t j = from;
        while (j < to) {
            const char d = s_[j];
            if (d == '\\') {
                j += 2;
            } else if (d == '`') {
                const std::size_t r = run_length(j, to);
                const auto close = code_close(j, r, to);
                j = close ? *close + r : j + r;
            } else if (d == '$') {
                const auto end = math_end(j, to);
                j = end ? *end : j + 1;
            } else if (d == '*' || d == '_') {
                const std::size_t r = run_length(j, to);
                if (d == c && r == run && j > from && can_close(j, r, to)) return j;
                std::optional<std::size_t> inner;
                if (r <= 2 && can_open(j, r, to)) inner = find_close(j + r, d, r, to);
                j = inner ? *inner + r : j + r;
            } else {
                ++j;
            }
        }
        return std::nullopt;
    }

    std::string_view s_;
    mutable std::map<std::pair<std::size_t, std::size_t>, std::optional<std::size_t>> memo_;
};

std::string render_inline(std::string_view s) { return Inline(s).render(0, s.size()); }

// ---- blocks ----

// Width of the leading blanks, with tab stops every four columns.
std::size_t indent_of(std::string_view s) {
    std::size_t col = 0;
    for (char c : s) {
        if (c == ' ') ++col;
        else if (c == '\t') col += 4 - col % 4;
        else break;
    }
    return col;
}

bool is_blank(std::string_view s) { return s.find_first_not_of(" \t") == std::string_view::npos; }

// Drops `cols` columns of leading blanks; a tab straddling the cut leaves its remainder as spaces.
std::string strip_cols(std::string_view s, std::size_t cols) {
    std::size_t col = 0, i = 0;
    while (i < s.size() && col < cols && (s[i] == ' ' || s[i] == '\t')) {
        const std::size_t next = s[i] == ' ' ? col + 1 : col + 4 - col % 4;
        ++i;
        if (next > cols) return std::string(next - cols, ' ') + std::string(s.substr(i));
        col = next;
    }
    return std::string(s.substr(i));
}

struct Marker {
    bool ordered = false;
    char symbol = '-';  // bullet character, or the `.` / `)` after a number
    long number = 1;
    std::size_t content_col = 0;
    std::string rest;
};

std::optional<Marker> list_marker(std::string_view s) {
    const std::size_t ind = indent_of(s);
    if (ind > 3) return std::nullopt;
    std::size_t p = s.find_first_not_of(" \t");
    if (p == std::string_view::npos) return std::nullopt;
    Marker m;
    const std::size_t start = p;
    if (s[p] == '-' || s[p] == '*' || s[p] == '+') {
        m.symbol = s[p++];
    } else {
        long n = 0;
        while (p < s.size() && is_digit(s[p]) && p - start < 9) n = n * 10 + (s[p++] - '0');
        if (p == start || p >= s.size() || (s[p] != '.' && s[p] != ')')) return std::nullopt;
        m.ordered = true;
        m.number = n;
        m.symbol = s[p++];
    }
    const std::size_t marker_end = ind + (p - start);
    if (p < s.size() && s[p] != ' ' && s[p] != '\t') return std::nullopt;
    const std::string rest = trim(s.substr(p));
    const std::size_t gap = indent_of(s.substr(p));
    // More than four blanks after the marker would be indented code, so the content starts at one.
    m.content_col = marker_end + (rest.empty() || gap > 4 ? 1 : gap);
    m.rest = rest;
    return m;
}

struct Fence {
    char ch;
    std::size_t len;
    std::size_t indent;
};

std::optional<Fence> fence_open(std::string_view s) {
    const std::size_t ind = indent_of(s);
    if (ind > 3) return std::nullopt;
    const std::size_t p = s.find_first_not_of(" \t");
    if (p == std::string_view::npos || (s[p] != '`' && s[p] != '~')) return std::nullopt;
    std::size_t q = p;
    while (q < s.size() && s[q] == s[p]) ++q;
    if (q - p < 3) return std::nullopt;
    if (s[p] == '`' && s.find('`', q) != std::string_view::npos) return std::nullopt;
    return Fence{s[p], q - p, ind};
}

bool fence_closes(std::string_view s, const Fence& f) {
    if (indent_of(s) > 3) return false;
    const std::string t = trim(s);
    return t.size() >= f.len && t.find_first_not_of(f.ch) == std::string::npos;
}

struct Heading {
    int level;
    std::string text;
};

std::optional<Heading> heading(std::string_view s) {
    if (indent_of(s) > 3) return std::nullopt;
    std::size_t p = s.find_first_not_of(" \t");
    if (p == std::string_view::npos || s[p] != '#') return std::nullopt;
    const std::size_t start = p;
    while (p < s.size() && s[p] == '#') ++p;
    const int level = static_cast<int>(p - start);
    if (level > 6 || (p < s.size() && s[p] != ' ' && s[p] != '\t')) return std::nullopt;
    std::string text = trim(s.substr(p));
    // A closing run of `#` is decoration when a blank separates it from the text.
    std::size_t e = text.size();
    while (e > 0 && text[e - 1] == '#') --e;
    if (e == 0) text.clear();
    else if (e < text.size() && (text[e - 1] == ' ' || text[e - 1] == '\t')) text = trim(text.substr(0, e));
    return Heading{level, text};
}

struct Piece {
    bool paragraph;
    std::string text;  // without the final newline
};

const char* const kEnumCounters[] = {"enumi", "enumii", "enumiii", "enumiv"};

class Blocks {
public:
    // `enum_depth` counts the enclosing enumerate lists, to name the counter a start number sets.
    std::vector<Piece> parse(const std::vector<std::string>& lines, int enum_depth) const {
        std::vector<Piece> out;
        std::size_t i = 0;
        while (i < lines.size()) {
            const std::string& line = lines[i];
            if (is_blank(line)) {
                ++i;
            } else if (auto f = fence_open(line)) {
                std::string text = "\\begin{verbatim}\n";
                for (++i; i < lines.size() && !fence_closes(lines[i], *f); ++i)
                    text += strip_cols(lines[i], f->indent) + "\n";
                if (i < lines.size()) ++i;
                out.push_back({false, text + "\\end{verbatim}"});
            } else if (auto h = heading(line)) {
                // `#` below the dropped title is still a section, so `#` and `##` coincide.
                static const char* const kCommands[] = {"section*",       "section*",   "subsection*",
                                                        "subsubsection*", "paragraph*", "paragraph*"};
                out.push_back(
                    {false, std::string("\\") + kCommands[h->level - 1] + "{" + render_inline(h->text) + "}"});
                ++i;
            } else if (list_marker(line)) {
                out.push_back({false, list(lines, i, enum_depth)});
            } else {
                std::string text = trim(line);
                for (++i; i < lines.size() && !interrupts_paragraph(lines[i]); ++i) text += "\n" + trim(lines[i]);
                out.push_back({true, render_inline(text)});
            }
        }
        return out;
    }

private:
    static bool interrupts_paragraph(const std::string& line) {
        if (is_blank(line) || fence_open(line) || heading(line)) return true;
        // As in CommonMark, only a non-empty item (and for numbers only `1`) breaks into a paragraph,
        // so a wrapped line that happens to start with "-" or "2." stays text.
        const auto m = list_marker(line);
        return m && !m->rest.empty() && (!m->ordered || m->number == 1);
    }

    std::string list(const std::vector<std::string>& lines, std::size_t& i, int enum_depth) const {
        const Marker first = *list_marker(lines[i]);
        const char* env = first.ordered ? "enumerate" : "itemize";
        std::string text = std::string("\\begin{") + env + "}\n";
        if (first.ordered && first.number != 1 && enum_depth < 4)
            text += std::string("\\setcounter{") + kEnumCounters[enum_depth] + "}{" + std::to_string(first.number - 1) +
                    "}\n";
        const int inner_depth = enum_depth + (first.ordered ? 1 : 0);
        while (i < lines.size()) {
            // Blank lines between items keep the list going; before anything else they end it.
            std::size_t next = i;
            while (next < lines.size() && is_blank(lines[next])) ++next;
            const auto m = next < lines.size() ? list_marker(lines[next]) : std::nullopt;
            if (!m || m->ordered != first.ordered || m->symbol != first.symbol) break;
            i = next;
            std::vector<std::string> item{m->rest};
            for (++i; i < lines.size(); ++i) {
                const std::string& line = lines[i];
                if (is_blank(line)) {
                    std::size_t j = i;
                    while (j < lines.size() && is_blank(lines[j])) ++j;
                    if (j == lines.size() || indent_of(lines[j]) < m->content_col) break;
                    item.insert(item.end(), j - i, std::string());
                    i = j - 1;
                } else if (indent_of(line) >= m->content_col) {
                    item.push_back(strip_cols(line, m->content_col));
                } else if (!item.back().empty() && !list_marker(line) && !fence_open(line) && !heading(line)) {
                    item.push_back(trim(line));  // a lazy continuation of the item's text
                } else {
                    break;
                }
            }
            text += render_item(parse(item, inner_depth));
        }
        return text + "\\end{" + env + "}";
    }

    static std::string render_item(const std::vector<Piece>& pieces) {
        std::string text = "\\item";
        for (std::size_t k = 0; k < pieces.size(); ++k) {
            const Piece& p = pieces[k];
            if (k == 0 && p.paragraph) {
                // `\item[` would read the text as an optional label.
                text += !p.text.empty() && p.text.front() == '[' ? " {}" : " ";
            } else {
                text += k > 0 && p.paragraph ? "\n\n" : "\n";  // a later paragraph starts afresh
            }
            text += p.text;
        }
        return text + "\n";
    }
};

}  // namespace

std::string markdown_to_latex(const std::string& md, const std::string& title) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < md.size()) {
        std::size_t end = md.find('\n', start);
        if (end == std::string::npos) end = md.size();
        std::string line = md.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(std::move(line));
        start = end + 1;
    }
    std::size_t first = 0;
    while (first < lines.size() && is_blank(lines[first])) ++first;
    if (first < lines.size()) {
        const auto h = heading(lines[first]);
        if (h && h->level == 1) lines.erase(lines.begin(), lines.begin() + static_cast<std::ptrdiff_t>(first) + 1);
    }

    std::string out = "\\problemname{" + escape(title) + "}\n";
    for (const Piece& p : Blocks().parse(lines, 0)) out += "\n" + p.text + "\n";
    return out;
}

}  // namespace suite
