// The statement in LaTeX for packages whose tools read only .tex: a converter for the Markdown
// subset the statements use. Linear in the text size (emphasis search aside, see the .cpp).
#pragma once

#include <string>

namespace suite {

// `md` is a statement in Markdown; the result is a problem.en.tex body opening with
// \problemname{title}.
std::string markdown_to_latex(const std::string& md, const std::string& title);

}  // namespace suite
