// Markdown statement to a LaTeX body: md4c parses (CommonMark with `$` math spans, no inline raw
// HTML), and its callbacks build the LaTeX block by block. Linear in the text.
#include "suite/export/statement_tex.hpp"

#include <md4c.h>

#include <algorithm>
#include <cstddef>
#include <exception>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <utility>
#include <vector>

namespace suite {

namespace {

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

void escape_to(std::string_view s, std::string& out) {
    for (std::size_t i = 0; i < s.size();)
        if (!put_symbol(s, i, false, out)) escape_char(s[i++], out);
}

std::string math_text(std::string_view s) {
    std::string out;
    for (std::size_t i = 0; i < s.size();)
        if (!put_symbol(s, i, true, out)) out += s[i++];
    return out;
}

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n'; }

std::string utf8(unsigned long cp) {
    if (cp == 0 || cp > 0x10ffff || (cp >= 0xd800 && cp <= 0xdfff)) cp = 0xfffd;
    std::string s;
    if (cp < 0x80) {
        s += static_cast<char>(cp);
    } else if (cp < 0x800) {
        s += static_cast<char>(0xc0 | (cp >> 6));
        s += static_cast<char>(0x80 | (cp & 0x3f));
    } else if (cp < 0x10000) {
        s += static_cast<char>(0xe0 | (cp >> 12));
        s += static_cast<char>(0x80 | ((cp >> 6) & 0x3f));
        s += static_cast<char>(0x80 | (cp & 0x3f));
    } else {
        s += static_cast<char>(0xf0 | (cp >> 18));
        s += static_cast<char>(0x80 | ((cp >> 12) & 0x3f));
        s += static_cast<char>(0x80 | ((cp >> 6) & 0x3f));
        s += static_cast<char>(0x80 | (cp & 0x3f));
    }
    return s;
}

// An entity md4c recognised (`&#65;`, `&#x41;`, `&amp;`): the numeric ones and the few named
// ones of plain text are decoded; any other is kept as written.
std::string entity_text(std::string_view e) {
    if (e.size() > 3 && e[1] == '#') {
        const bool hex = e[2] == 'x' || e[2] == 'X';
        return utf8(std::stoul(std::string(e.substr(hex ? 3 : 2, e.size() - (hex ? 4 : 3))), nullptr, hex ? 16 : 10));
    }
    static constexpr std::pair<std::string_view, std::string_view> named[] = {
        {"&amp;", "&"}, {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&apos;", "'"}, {"&nbsp;", "\u00a0"}};
    for (const auto& [name, text] : named)
        if (e == name) return std::string(text);
    return std::string(e);
}

// One finished block inside its container; paragraphs are told apart because an item's first
// paragraph follows `\item` on its line.
struct piece {
    bool paragraph;
    std::string text;
};

// A block being built: containers gather pieces, leaves gather text.
struct open_block {
    MD_BLOCKTYPE type;
    unsigned detail = 0;  // heading level; first number of an ordered list
    std::vector<piece> pieces;
    std::string text;  // a leaf's text, or the running text of a tight list item (no paragraph block)
};

class writer {
public:
    explicit writer(const html_block_handler& on_html) : on_html_(on_html) {}

    std::string run(const std::string& md, const std::string& title) {
        MD_PARSER parser{};
        parser.flags = statement_markdown_flags;
        parser.enter_block = [](MD_BLOCKTYPE t, void* d, void* w) { return static_cast<writer*>(w)->enter_block(t, d); };
        parser.leave_block = [](MD_BLOCKTYPE t, void*, void* w) { return static_cast<writer*>(w)->leave_block(t); };
        parser.enter_span = [](MD_SPANTYPE t, void* d, void* w) { return static_cast<writer*>(w)->enter_span(t, d); };
        parser.leave_span = [](MD_SPANTYPE t, void*, void* w) { return static_cast<writer*>(w)->leave_span(t); };
        parser.text = [](MD_TEXTTYPE t, const MD_CHAR* s, MD_SIZE n, void* w) {
            return static_cast<writer*>(w)->text(t, std::string_view(s, n));
        };
        // Callbacks do not throw through the C parser: they keep the reason and ask it to stop. It
        // does not always stop (md4c 0.4.8 goes on after a failed leave_block), so once there is a
        // reason every later callback does nothing.
        const int status = md_parse(md.data(), static_cast<MD_SIZE>(md.size()), &parser, this);
        if (!error_.empty()) throw std::runtime_error(error_);
        if (status != 0) throw std::runtime_error("the Markdown parser failed");
        std::string out = "\\problemname{";
        escape_to(title, out);
        out += "}\n";
        for (const piece& p : doc_) out += "\n" + p.text + "\n";
        return out;
    }

private:
    const html_block_handler& on_html_;
    std::vector<open_block> stack_;
    std::vector<piece> doc_;
    bool first_block_ = true;  // the next top-level block is the document's first
    std::string math_;         // the text of the open math span
    bool in_math_ = false;
    std::vector<std::string> links_;  // destinations of the open links
    std::string error_;

    template <class F>
    int guarded(F&& f) {
        if (!error_.empty()) return 1;
        try {
            f();
            return 0;
        } catch (const std::exception& e) {
            error_ = e.what();
            return 1;
        }
    }

    // A tight item's text so far becomes its paragraph before a block inside it.
    void end_running_text(open_block& b) {
        if (b.type != MD_BLOCK_LI || b.text.empty()) return;
        b.pieces.push_back({true, std::move(b.text)});
        b.text.clear();
    }

    int enter_block(MD_BLOCKTYPE type, void* detail) {
        return guarded([&] {
            if (!stack_.empty()) end_running_text(stack_.back());
            open_block b;
            b.type = type;
            if (type == MD_BLOCK_H) b.detail = static_cast<MD_BLOCK_H_DETAIL*>(detail)->level;
            if (type == MD_BLOCK_OL) b.detail = static_cast<MD_BLOCK_OL_DETAIL*>(detail)->start;
            stack_.push_back(std::move(b));
        });
    }

    int leave_block(MD_BLOCKTYPE type) {
        return guarded([&] {
            open_block b = std::move(stack_.back());
            stack_.pop_back();
            if (type == MD_BLOCK_DOC) {
                doc_ = std::move(b.pieces);
                return;
            }
            const bool top = stack_.size() == 1;
            const bool title = top && first_block_ && type == MD_BLOCK_H && b.detail == 1;
            if (top) first_block_ = false;
            if (title) return;  // \problemname carries the title
            std::optional<piece> p = finish(b);
            if (p) stack_.back().pieces.push_back(std::move(*p));
        });
    }

    std::optional<piece> finish(open_block& b) {
        switch (b.type) {
            case MD_BLOCK_P: return piece{true, std::move(b.text)};
            case MD_BLOCK_H: {
                static const char* const names[] = {"section", "section", "subsection", "subsubsection"};
                return piece{false, std::string("\\") + names[std::min(b.detail, 4u) - 1] + "*{" + b.text + "}"};
            }
            case MD_BLOCK_CODE: return piece{false, "\\begin{verbatim}\n" + b.text + "\\end{verbatim}"};
            case MD_BLOCK_HTML: {
                std::string tex = on_html_ ? on_html_(b.text) : plain_html_block(b.text);
                if (tex.empty()) return std::nullopt;
                return piece{false, std::move(tex)};
            }
            case MD_BLOCK_HR: return piece{false, "\\noindent\\rule{\\linewidth}{0.4pt}"};
            case MD_BLOCK_QUOTE: {
                std::string text = "\\begin{quote}\n";
                for (std::size_t k = 0; k < b.pieces.size(); ++k) text += (k ? "\n\n" : "") + b.pieces[k].text;
                return piece{false, text + "\n\\end{quote}"};
            }
            case MD_BLOCK_UL:
            case MD_BLOCK_OL: return piece{false, list(b)};
            case MD_BLOCK_LI: end_running_text(b); return piece{false, item(b.pieces)};
            default: throw std::runtime_error("tables are not supported in statements");
        }
    }

    std::string list(const open_block& b) const {
        const bool ordered = b.type == MD_BLOCK_OL;
        const char* env = ordered ? "enumerate" : "itemize";
        std::string text = std::string("\\begin{") + env + "}\n";
        if (ordered && b.detail != 1) {
            int depth = 1;  // enumerate counters are per nesting level: enumi, enumii, ...
            for (const open_block& o : stack_) depth += o.type == MD_BLOCK_OL;
            static const char* const counters[] = {"enumi", "enumii", "enumiii", "enumiv"};
            if (depth > 4) throw std::runtime_error("numbered lists nest at most four deep");
            text += std::string("\\setcounter{") + counters[depth - 1] + "}{" + std::to_string(b.detail - 1) + "}\n";
        }
        for (const piece& p : b.pieces) text += p.text;
        return text + "\\end{" + env + "}";
    }

    static std::string item(const std::vector<piece>& pieces) {
        std::string text = "\\item";
        for (std::size_t k = 0; k < pieces.size(); ++k) {
            const piece& p = pieces[k];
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

    static std::string plain_html_block(const std::string& block) {
        if (is_html_comment(block)) return "";
        throw std::runtime_error("raw HTML has no LaTeX form: " + block.substr(0, block.find('\n')));
    }

    int enter_span(MD_SPANTYPE type, void* detail) {
        return guarded([&] {
            std::string& out = stack_.back().text;
            switch (type) {
                case MD_SPAN_EM: out += "\\emph{"; break;
                case MD_SPAN_STRONG: out += "\\textbf{"; break;
                case MD_SPAN_CODE: out += "\\texttt{"; break;
                case MD_SPAN_LATEXMATH:
                case MD_SPAN_LATEXMATH_DISPLAY: in_math_ = true, math_.clear(); break;
                case MD_SPAN_A: {
                    const MD_ATTRIBUTE& href = static_cast<MD_SPAN_A_DETAIL*>(detail)->href;
                    links_.emplace_back(href.text, href.size);
                    break;
                }
                default: throw std::runtime_error("images are not supported in statements");
            }
        });
    }

    int leave_span(MD_SPANTYPE type) {
        return guarded([&] { close_span(type); });
    }

    void close_span(MD_SPANTYPE type) {
        std::string& out = stack_.back().text;
        switch (type) {
            case MD_SPAN_LATEXMATH:
            case MD_SPAN_LATEXMATH_DISPLAY: {
                in_math_ = false;
                const std::string fence = type == MD_SPAN_LATEXMATH ? "$" : "$$";
                // As in the usual Markdown dialects, math neither starts nor ends with a blank, so
                // prices such as "$5 or $6" stay text.
                if (!math_.empty() && !is_blank(math_.front()) && !is_blank(math_.back())) {
                    out += fence + math_text(math_) + fence;
                } else {
                    escape_to(fence + math_ + fence, out);
                }
                break;
            }
            case MD_SPAN_A: {
                const std::string href = std::move(links_.back());
                links_.pop_back();
                out += " (\\texttt{";
                escape_to(href, out);
                out += "})";
                break;
            }
            default: out += '}';
        }
    }

    int text(MD_TEXTTYPE type, std::string_view s) {
        return guarded([&] { add_text(type, s); });
    }

    void add_text(MD_TEXTTYPE type, std::string_view s) {
        if (in_math_) {
            math_ += type == MD_TEXT_LATEXMATH ? s : std::string_view(" ");
            return;
        }
        open_block& b = stack_.back();
        switch (type) {
            case MD_TEXT_NULLCHAR: b.text += '?'; break;
            case MD_TEXT_BR: b.text += "\\\\\n"; break;
            case MD_TEXT_SOFTBR: b.text += "\n"; break;
            case MD_TEXT_ENTITY: escape_to(entity_text(s), b.text); break;
            case MD_TEXT_CODE:
            case MD_TEXT_HTML:
                if (b.type == MD_BLOCK_CODE || b.type == MD_BLOCK_HTML) b.text += s;  // verbatim
                else escape_to(s, b.text);
                break;
            default: escape_to(s, b.text);
        }
    }
};

}  // namespace

std::string latex_escape(std::string_view text) {
    std::string out;
    escape_to(text, out);
    return out;
}

bool is_html_comment(std::string_view block) {
    while (!block.empty() && is_blank(block.back())) block.remove_suffix(1);
    return block.substr(0, 4) == "<!--" && block.size() >= 7 && block.substr(block.size() - 3) == "-->" &&
           block.find("-->", 4) == block.size() - 3;
}

std::string markdown_to_latex(const std::string& md, const std::string& title, const html_block_handler& on_html) {
    return writer(on_html).run(md, title);
}

}  // namespace suite
