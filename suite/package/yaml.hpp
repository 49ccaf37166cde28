// Reader of the package files' YAML: yaml-cpp's parser events built into a small tree that keeps
// the file order of keys and each node's line. Linear in the text size.
#pragma once

#include <map>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace suite::yaml {

struct node {
    enum class kind { null, scalar, sequence, mapping } type = kind::null;
    std::string text;                                  // scalar
    std::vector<node> items;                           // sequence
    std::vector<std::pair<std::string, node>> fields;  // mapping, in file order
    int line = 0;                                      // 1-based, for messages

    bool is_scalar() const { return type == kind::scalar; }
    bool is_sequence() const { return type == kind::sequence; }
    bool is_mapping() const { return type == kind::mapping; }
    const node* find(const std::string& key) const;  // nullptr when absent or not a mapping
};

struct error : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Collections nest at most this deep: package files need a handful of levels, and a bound keeps
// hostile input from exhausting the parser's stack.
inline constexpr int max_depth = 64;

// Throws yaml::error "<origin>:<line>: <reason>" on malformed YAML, a duplicate key, a non-scalar
// key, an alias, more than one document or nesting beyond max_depth.
node parse(const std::string& text, const std::string& origin = "yaml");
node parse_file(const std::string& path);

}  // namespace suite::yaml
