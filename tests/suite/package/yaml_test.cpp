// The YAML reader: the shapes the package files use, input the old hand-written reader misread,
// refusals with file and line (duplicate keys, aliases, nesting deep enough to exhaust a
// recursive parser), and the mapping reader that refuses keys nothing read.
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "suite/package/yaml.hpp"

namespace {

using suite::yaml::node;
using suite::yaml::parse;

TEST(SuiteYaml, ManifestShapes) {
    const node doc = parse(R"(# manifest
main: overlap_trie_merge      # writes every .ans
checker: "overlap_checker"
tests:
  - name: sample/1
    purpose: "worked example: from the statement"
  - name: 'secret/40-window-miss'
    generate: overlap_gen window --n 300 --seed 40
    targets: [overlap_greedy_25, "overlap_greedy_50"]
    size: 48
  -
    name: secret/41
    args:
    - a
    - 'it''s'
limits: {memory: 256, time_multipliers: {ac_to_time_limit: 2,
   time_limit_to_tle: 1.5}}
empty:
)");
    ASSERT_TRUE(doc.is_mapping());
    EXPECT_EQ(doc.fields[0].first, "main");  // file order
    EXPECT_EQ(doc.find("main")->text, "overlap_trie_merge");
    EXPECT_EQ(doc.find("checker")->text, "overlap_checker");
    EXPECT_EQ(doc.find("empty")->type, node::kind::null);
    const node& tests = *doc.find("tests");
    ASSERT_EQ(tests.items.size(), 3u);
    EXPECT_EQ(tests.items[0].find("purpose")->text, "worked example: from the statement");
    EXPECT_EQ(tests.items[1].find("name")->text, "secret/40-window-miss");
    EXPECT_EQ(tests.items[1].find("generate")->text, "overlap_gen window --n 300 --seed 40");
    const node& targets = *tests.items[1].find("targets");
    ASSERT_EQ(targets.items.size(), 2u);
    EXPECT_EQ(targets.items[1].text, "overlap_greedy_50");
    EXPECT_EQ(tests.items[1].find("size")->text, "48");
    EXPECT_EQ(tests.items[1].line, 7);
    EXPECT_EQ(tests.items[1].find("size")->line, 10);
    ASSERT_EQ(tests.items[2].find("args")->items.size(), 2u);
    EXPECT_EQ(tests.items[2].find("args")->items[1].text, "it's");
    EXPECT_EQ(doc.find("limits")->find("time_multipliers")->find("time_limit_to_tle")->text, "1.5");
}

// A null key (`: x`, `~: x`, an item `- : x` of a manifest's numbered list) is valid YAML: it reads
// as the empty name, as `"": x` does, and counts as that name for duplicates.
TEST(SuiteYaml, NullKeysReadAsTheEmptyName) {
    for (const char* text : {"data:\n  - : gen a\n", "data:\n  - ~: gen a\n", "data:\n  - \"\": gen a\n"}) {
        const node doc = parse(text, "f");
        const node& item = doc.find("data")->items.at(0);
        ASSERT_EQ(item.fields.size(), 1u) << text;
        EXPECT_EQ(item.fields[0].first, "") << text;
        EXPECT_EQ(item.fields[0].second.text, "gen a") << text;
    }
    try {
        parse("a:\n  : 1\n  '': 2\n", "f");
        ADD_FAILURE() << "accepted two empty keys";
    } catch (const suite::yaml::error& e) {
        EXPECT_EQ(std::string(e.what()), "f:3: duplicate key ``");
    }
}

// Each of these was read wrong without a word by the reader this one replaced.
TEST(SuiteYaml, ReadsWhatWasMisread) {
    const struct {
        const char* text;
        const char* value;  // of key `a`, or of its first item's first item for "- - x"
    } rows[] = {
        {"a : 2\n", "2"},                      // blank before the colon
        {"\xEF\xBB\xBF" "a: 2\n", "2"},        // byte-order mark
        {"a: \"\\x41\\u00e9\"\n", "A\xC3\xA9"},  // escapes
        {"a: \"x \\\" # b\"\n", "x \" # b"},    // escaped quote before a `#`
        {"a: 'it''s'\n", "it's"},
        {"a:\n  - - x\n", "x"},                 // a sequence in a sequence
        {"a: |\n  two\n  lines\n", "two\nlines\n"},
    };
    for (const auto& r : rows) {
        const node doc = parse(r.text, "f");
        const node* a = doc.find("a");
        ASSERT_NE(a, nullptr) << r.text;
        if (a->is_sequence()) {
            ASSERT_TRUE(a->items.size() == 1 && a->items[0].is_sequence()) << r.text;
            a = &a->items[0].items[0];
        }
        EXPECT_EQ(a->text, r.value) << r.text;
    }
}

TEST(SuiteYaml, RefusesWithFileAndLine) {
    const std::string deep_flow = "a: " + std::string(200000, '[') + "\n";
    std::string deep_block;  // 3000 nested mappings (the text grows with the square)
    for (int i = 0; i < 3000; ++i) deep_block += std::string(static_cast<std::size_t>(i), ' ') + "k:\n";
    std::string dashes;
    for (int i = 0; i < 100000; ++i) dashes += "- ";
    const struct {
        std::string text;
        const char* message;
    } rows[] = {
        {"a: 1\na: 2\n", "f:2: duplicate key `a`"},
        {"a: {b: 1, b: 2}\n", "f:1: duplicate key `b`"},
        {"a: [x, y\n", "f:2: end of sequence flow not found"},
        {"a: &x 1\nb: *x\n", "f:1: anchors are not supported"},
        {"a: 1\n---\nb: 2\n", "f:3: more than one document"},
        {"? [a]\n: 1\n", "f:1: a key must be a single value"},
        {deep_flow, "f:1: nested deeper than 64 levels"},
        {deep_block, "f:65: nested deeper than 64 levels"},
        {dashes + "x\n", "f:1: nested deeper than 64 levels"},
    };
    for (const auto& r : rows) {
        try {
            parse(r.text, "f");
            ADD_FAILURE() << "accepted: " << r.text.substr(0, 40);
        } catch (const suite::yaml::error& e) {
            EXPECT_EQ(std::string(e.what()), r.message) << r.text.substr(0, 40);
        }
    }
}

// The first key nothing took, in file order, at its value's line; a key taken twice is the reader's
// own fault, present or not.
TEST(SuiteYaml, MappingReaderRefusesWhatWasNotTaken) {
    const std::string text = "a: 1\nb:\n  c: 2\nd: [x]\n";
    const struct {
        std::vector<std::string> take;
        const char* message;  // empty: accepted
    } rows[] = {
        {{"d", "b", "a"}, ""},
        {{"a", "b", "d", "absent"}, ""},
        {{"a", "d"}, "f:3: unknown key `b`"},
        {{"b"}, "f:1: unknown key `a`"},
        {{"a", "b"}, "f:4: unknown key `d`"},
    };
    const node doc = parse(text, "f");
    for (const auto& r : rows) {
        suite::yaml::mapping_reader keys(doc, "f");
        for (const auto& k : r.take) EXPECT_EQ(keys.take(k), doc.find(k)) << k;
        try {
            keys.finish();
            EXPECT_STREQ(r.message, "");
        } catch (const suite::yaml::error& e) {
            EXPECT_EQ(std::string(e.what()), r.message);
        }
    }
    suite::yaml::mapping_reader keys(doc, "f");
    for (const char* k : {"a", "absent"}) {
        keys.take(k);
        EXPECT_THROW(keys.take(k), std::logic_error) << k;
    }
    EXPECT_THROW(suite::yaml::mapping_reader(doc.find("d")->items[0], "f"), std::logic_error);
}

TEST(SuiteYaml, FolderForAFile) {
    const auto dir = std::filesystem::temp_directory_path() / ("yaml-folder-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir / "problem.yaml");
    try {
        suite::yaml::parse_file((dir / "problem.yaml").string());
        ADD_FAILURE() << "a folder was read";
    } catch (const suite::yaml::error& e) {
        EXPECT_EQ(std::string(e.what()), (dir / "problem.yaml").string() + ": a folder, not a file");
    }
    std::filesystem::remove_all(dir);
}

}  // namespace
