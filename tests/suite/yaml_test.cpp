// The YAML-subset reader on the shapes the package files use, and its refusals with line numbers.
#include <gtest/gtest.h>

#include "suite/yaml.hpp"

namespace {

using suite::yaml::node;
using suite::yaml::parse;

// One manifest holds the shapes together, so each expectation below leans on a particular line of
// the raw string; adding or removing a line there shifts the line number checked further down.
TEST(SuiteYaml, ManifestShapes) {
    const node doc = parse(R"(# manifest
main: overlap_trie_merge      # writes every .ans
checker: "overlap_checker"
tests:
  - name: sample/1
    purpose: worked example: from the statement
  - name: 'secret/40-window-miss'
    generate: overlap_gen window --n 300 --seed 40
    targets: [overlap_greedy_25, "overlap_greedy_50"]
    size: 48
  -
    name: secret/41
    args:
    - a
    - 'it''s'
empty:
)");
    ASSERT_TRUE(doc.is_mapping());
    // The trailing comment and the spaces before it are not part of a plain scalar.
    EXPECT_EQ(doc.find("main")->text, "overlap_trie_merge");
    EXPECT_EQ(doc.find("checker")->text, "overlap_checker");
    // A key with nothing after its colon is present with a null node, not absent.
    EXPECT_EQ(doc.find("empty")->type, node::kind::null);
    const node& tests = *doc.find("tests");
    ASSERT_EQ(tests.items.size(), 3u);
    // Only the first colon splits key from value; the later `: ` stays in the text.
    EXPECT_EQ(tests.items[0].find("purpose")->text, "worked example: from the statement");
    EXPECT_EQ(tests.items[1].find("name")->text, "secret/40-window-miss");
    EXPECT_EQ(tests.items[1].find("generate")->text, "overlap_gen window --n 300 --seed 40");
    const node& targets = *tests.items[1].find("targets");
    ASSERT_EQ(targets.items.size(), 2u);
    EXPECT_EQ(targets.items[1].text, "overlap_greedy_50");
    EXPECT_EQ(tests.items[1].find("size")->text, "48");
    // Lines count from 1 and the comment line counts too: `# manifest` is 1, `tests:` 4, the first
    // item 5 and 6, so the second item's dash is on 7.
    EXPECT_EQ(tests.items[1].line, 7);
    EXPECT_EQ(tests.items[2].find("name")->text, "secret/41");
    // The dashes of `args` stand at the key's own indentation, and still belong to it.
    ASSERT_EQ(tests.items[2].find("args")->items.size(), 2u);
    // Inside single quotes a doubled quote stands for one.
    EXPECT_EQ(tests.items[2].find("args")->items[1].text, "it's");
}

TEST(SuiteYaml, FlowMappingsNestAndSpanLines) {
    const node doc = parse("a: {permitted: [AC, WA], required: [WA]}\n"
                           "limits: {memory: 256, time_multipliers: {ac_to_time_limit: 2,\n"
                           "   time_limit_to_tle: 1.5}}\n"
                           "b: {}\nc: []\nd: \"x # not a comment\"\n");
    EXPECT_EQ(doc.find("a")->find("permitted")->items.size(), 2u);
    EXPECT_EQ(doc.find("a")->find("required")->items[0].text, "WA");
    EXPECT_EQ(doc.find("limits")->find("time_multipliers")->find("time_limit_to_tle")->text, "1.5");
    // Empty braces and brackets keep their kind, unlike a bare key, which is null.
    EXPECT_TRUE(doc.find("b")->is_mapping());
    EXPECT_TRUE(doc.find("c")->is_sequence());
    EXPECT_EQ(doc.find("d")->text, "x # not a comment");
}

TEST(SuiteYaml, RefusesWithLine) {
    const struct {
        const char* text;
        // The whole message, compared exactly: `f` is the name passed to the parser, then the
        // line.
        const char* message;
    } rows[] = {
        {"a: 1\na: 2\n", "f:2: duplicate key `a`"},
        {"a:\n\t- x\n", "f:2: tab in indentation"},
        {"a: 1\n  b: 2\n", "f:2: unexpected indentation"},
        {"a: 1\n- b\n", "f:2: sequence item inside a mapping"},
        {"a: [x, y\n", "f:1: expected `,` or `]`"},
        {"a: \"open\n", "f:1: unterminated quoted scalar"},
        {"a: {k v}\n", "f:1: expected `:` in a flow mapping"},
        {"just words\n", "f:1: expected `key: value`"},
        {"a: |\n  text\n", "f:1: block scalars, anchors and tags are not supported"},
    };
    for (const auto& r : rows) {
        try {
            parse(r.text, "f");
            // Reached only when the parser returns; the failure is non-fatal, so the remaining
            // rows still run.
            ADD_FAILURE() << "accepted: " << r.text;
        } catch (const suite::yaml::error& e) {
            EXPECT_EQ(std::string(e.what()), r.message) << r.text;
        }
    }
}

}  // namespace
