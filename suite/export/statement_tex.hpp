// The statement in LaTeX for packages whose tools read only .tex: Markdown (CommonMark with `$`
// math spans) through md4c's parser into a small LaTeX writer. Linear in the text size.
#pragma once

#include <md4c.h>

#include <functional>
#include <string>
#include <string_view>

namespace suite {

// md4c's reading of a statement, the same for every output: `$` and `$$` math spans; raw HTML
// only as whole blocks (inline tags and comments are text), where the statement's markers live.
inline constexpr unsigned statement_markdown_flags = MD_FLAG_LATEXMATHSPANS | MD_FLAG_NOHTMLSPANS;

// Given a raw HTML block of the statement (its lines as written), returns the LaTeX that stands
// in its place (empty: nothing); throws to refuse it.
using html_block_handler = std::function<std::string(const std::string& block)>;

// Text for LaTeX's text mode: its special characters escaped, the statements' symbols (≤, ·, −, …) in
// forms that a plain set-up takes.
std::string latex_escape(std::string_view text);

// True when the block is one HTML comment and nothing else (trailing blanks aside).
bool is_html_comment(std::string_view block);

// `md` is a statement in Markdown; the result is a problem.en.tex body opening with
// \problemname{title}. A first heading of level 1 is the title and is dropped. Without a handler,
// HTML comments are dropped and other raw HTML is refused. Throws std::runtime_error on what has
// no LaTeX form here (raw HTML, images, tables).
std::string markdown_to_latex(const std::string& md, const std::string& title, const html_block_handler& on_html = {});

}  // namespace suite
