// Reader of the package files' YAML: yaml-cpp's parser events built into a small tree that keeps
// the file order of keys and each node's line, and a reader of a mapping's keys that refuses the
// keys nobody read. Linear in the text size; a mapping's keys cost O(keys) each to take.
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
    bool quoted = false;                               // a scalar written in quotes (never a number)

    bool is_scalar() const { return type == kind::scalar; }
    bool is_sequence() const { return type == kind::sequence; }
    bool is_mapping() const { return type == kind::mapping; }
    const node* find(const std::string& key) const;  // nullptr when absent or not a mapping
};

struct error : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Hands out a mapping's values by key, marking each one read, so that a key is named only where it
// is read: finish() then refuses the first key, in file order, that nothing took (a misspelt key
// would otherwise leave a setting at its default). Keep the node alive as long as the reader.
class mapping_reader {
public:
    // origin: the file, for messages. Throws std::logic_error when `mapping` is not a mapping: the
    // caller refuses other shapes first, with its own words.
    mapping_reader(const node& mapping, std::string origin);

    // The value of `key`, or nullptr when absent. Taking a key twice throws std::logic_error: two
    // places reading one key is what this reader exists to prevent.
    const node* take(const std::string& key);
    // Throws error "<origin>:<line of the value>: unknown key `k`" for the first key not taken.
    void finish() const;

private:
    const node& mapping_;
    std::string origin_;
    std::vector<std::string> taken_;  // asked for, present or not
};

// Collections nest at most this deep: package files need a handful of levels, and a bound keeps
// hostile input from exhausting the parser's stack.
inline constexpr int max_depth = 64;

// Throws yaml::error "<origin>:<line>: <reason>" on malformed YAML, a duplicate key, a non-scalar
// key, an alias, more than one document or nesting beyond max_depth.
node parse(const std::string& text, const std::string& origin = "yaml");
node parse_file(const std::string& path);

}  // namespace suite::yaml
