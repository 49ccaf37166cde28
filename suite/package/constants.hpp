// The `constants` of problem.yaml and their substitution: `{{name}}` and `{{name.variant}}` in
// validators, submissions, included files, group configurations and Markdown statements, and
// `\constant{name}` in LaTeX statements. Linear in the text.
#pragma once

#include <filesystem>
#include <map>
#include <string>

#include "suite/package/yaml.hpp"

namespace suite {

// name -> variant -> text; every constant has its "value".
using constant_table = std::map<std::string, std::map<std::string, std::string>>;

// problem.yaml's `constants` node: names `[A-Za-z_][A-Za-z0-9_]*`, each a scalar or a mapping of
// scalars with a `value`. Throws std::runtime_error "<file>:<line>: <reason>" otherwise.
constant_table read_constants(const yaml::node& n, const std::string& file);

// `{{name}}` and `{{name.variant}}` replaced by the constant's text; a sequence naming no
// constant stays as it is (as does every other `{{...}}`, such as a statement's `{{nextsample}}`).
std::string substitute_constants(const std::string& text, const constant_table& constants);

// `\constant{name}` and `\constant{name.variant}` replaced likewise.
std::string substitute_latex_constants(const std::string& text, const constant_table& constants);

// A copy of `from` (a file, or a folder at any depth) at `to` with the constants put in; a file
// whose text is unchanged is left as it is, so that an unchanged program is not built again. A
// link to a folder is not followed (it could loop); a link to a file is copied as its file.
void copy_with_constants(const std::filesystem::path& from, const std::filesystem::path& to, const constant_table& constants);

}  // namespace suite
