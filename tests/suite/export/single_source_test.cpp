// Single-file sources: project headers inlined once with the build's definitions, the builds'
// table of sources, and the exported file of a clock-seeded program playing as the project's build.
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "support/files.hpp"
#include "support/interactive.hpp"
#include "support/process.hpp"
#include "suite/export/export.hpp"
#include "suite/package/exported.hpp"
#include "suite/package/package.hpp"
#include "suite/export/single_source.hpp"
#include "suite/package/yaml.hpp"

#include "tests/suite/export/exported_tasks.hpp"
#include "tests/suite/testing.hpp"

namespace {

namespace fs = std::filesystem;
using support::verdict;
using enum support::verdict;
using namespace export_testing;
using suite_testing::put;

// ---- Single-file sources ------------------------------------------------------------------
TEST(ExportSingleSource, InlinesProjectHeadersOnceAndFixesDefinitions) {
    // An empty string is find_gxx()'s answer when neither PATH nor /usr/bin holds an executable
    // g++. compile() would pass that straight on as the program to run, so the test skips first.
    if (find_gxx().empty()) GTEST_SKIP() << "no g++";
    const fs::path root = scratch_base() / "single";
    fs::remove_all(root);
    // twice.hpp is reached by two spellings, "lib/twice.hpp" through value.hpp and
    // "../lib/twice.hpp" from main.cpp. Inlining once therefore has to go by the file an include
    // resolves to, not by the text between the quotes.
    put(root / "lib/twice.hpp", "#pragma once\ninline int twice() { return 2; }\n");
    // This header uses A without defining it, so it compiles only if the definitions stand above
    // the inlined text.
    put(root / "lib/value.hpp", "#pragma once\n#include <cstdio>\n#include \"lib/twice.hpp\"\ninline int value() { return A + twice(); }\n");
    // A root-level namesake: the including file's own folder must win.
    put(root / "local.hpp", "#error the include resolved against the root first\n");
    put(root / "app/local.hpp", "  #  pragma   once\nconstexpr int flag = FLAG;\n");
    put(root / "app/main.cpp",
          "#include <cstdio>\n#include \"lib/value.hpp\"\n#include \"local.hpp\"\n#include \"../lib/twice.hpp\"\n"
          "int main() { std::printf(\"%d %d %d\\n\", A, flag, value()); }\n");
    // Definitions are written as after -D: "A=3" gives A the value 3, and a bare "FLAG" gets 1, as
    // the compiler would do.
    const suite::source_entry e{"demo", (root / "app/main.cpp").string(), {"A=3", "FLAG"}};
    // The second argument is the fallback folder for quoted includes: app/ has no lib/value.hpp,
    // so that one is found under the root.
    const std::string text = suite::single_source(e, root.string());

    EXPECT_EQ(text.find("#pragma"), std::string::npos) << text;
    EXPECT_EQ(text.find("#include \""), std::string::npos) << text;
    EXPECT_NE(text.find("#include <cstdio>"), std::string::npos) << text;
    // System includes stay in the text, so the first #include marks where the code begins; both
    // #define lines must come before it.
    const auto first = text.find("inline int twice"), code = text.find("#include");
    EXPECT_NE(first, std::string::npos);
    EXPECT_EQ(text.find("inline int twice", first + 1), std::string::npos) << "twice.hpp inlined twice:\n" << text;
    for (const char* d : {"#define A 3\n", "#define FLAG 1\n"}) {
        const auto at = text.find(d);
        EXPECT_NE(at, std::string::npos) << d << "\n" << text;
        EXPECT_LT(at, code) << d << " comes after code:\n" << text;
    }

    // Built alone, in a folder without the tree's headers, it behaves as the project build would.
    const fs::path alone = scratch_base() / "alone/demo.cpp";
    // No -I is passed below, so a quoted include left in the text would fail to compile here.
    put(alone, text);
    const auto& c = compile(alone, {"-Wall", "-Wextra"});
    ASSERT_TRUE(c.ok) << c.diagnostics << "\n" << text;
    const auto run = support::run(c.binary, "");
    ASSERT_TRUE(run.exited(0)) << run.describe();
    // A is 3, flag is FLAG's 1, and value() is A + twice() = 3 + 2 = 5.
    EXPECT_EQ(run.out, "3 1 5\n");

    // The first include resolves and the second does not: an unresolved quoted include must throw
    // instead of staying in the output.
    put(root / "app/broken.cpp", "#include \"lib/value.hpp\"\n#include \"nowhere.hpp\"\nint main() {}\n");
    EXPECT_THROW(suite::single_source({"broken", (root / "app/broken.cpp").string(), {}}, root.string()), std::runtime_error);
    fs::remove_all(root);
}

TEST(ExportSingleSource, ReadsTheBuildsTableOfSources) {
    const fs::path dir = scratch_base() / "table";
    // Fields are separated by tabs (name, source path, definitions) and the definitions by spaces.
    // The blank line yields no entry, and the empty third field of "tool" gives an empty list, not
    // one empty definition.
    put(dir / "sources.txt", "demo\t/src/demo.cpp\tA=3 FLAG\n\ntool\t/src/tool.cpp\t\n");
    const auto table = suite::read_source_table((dir / "sources.txt").string());
    ASSERT_EQ(table.size(), 2u);
    EXPECT_EQ(table[0].source, "/src/demo.cpp");
    EXPECT_EQ(table[0].definitions, (std::vector<std::string>{"A=3", "FLAG"}));
    EXPECT_TRUE(table[1].definitions.empty());
    // An ASSERT, because the next line dereferences the pointer; an unknown name gives nullptr.
    ASSERT_NE(suite::find_source(table, "tool"), nullptr);
    EXPECT_EQ(suite::find_source(table, "tool")->source, "/src/tool.cpp");
    EXPECT_EQ(suite::find_source(table, "missing"), nullptr);

    // Spaces in place of tabs make a malformed line, which throws. So does an absent file, so a
    // caller cannot mistake either for an empty table.
    put(dir / "bad.txt", "demo /src/demo.cpp\n");
    EXPECT_THROW(suite::read_source_table((dir / "bad.txt").string()), std::runtime_error);
    EXPECT_THROW(suite::read_source_table((dir / "absent.txt").string()), std::runtime_error);
    fs::remove_all(dir);
}
// The two front-swap variants that seed from the clock unless RND_SEED is fixed: with one seed,
// the exported single file and the project's own build must play every test identically.
class ExportClockSeeded : public testing::TestWithParam<std::string> {};

TEST_P(ExportClockSeeded, ExportedFileBehavesAsTheProjectSource) {
    if (find_gxx().empty()) GTEST_SKIP() << "no g++";
    const std::string name = GetParam();
    const auto table = suite::read_source_table(std::string(BUILD_DIR) + "/sources.txt");
    const auto* entry = suite::find_source(table, name);
    ASSERT_NE(entry, nullptr);
    ASSERT_GT(entry->definitions.size(), 1u) << "the shuffling threshold is a build constant";

    const fs::path pkg = exported("guess", "2025-09");
    // The verdict folder under submissions is not assumed, so the file is searched for by name;
    // exactly one copy must exist.
    std::vector<fs::path> hits;
    for (const auto& e : fs::recursive_directory_iterator(pkg / "submissions"))
        if (e.path().filename() == name + ".cpp") hits.push_back(e.path());
    ASSERT_EQ(hits.size(), 1u);
    // The export is compiled with the seed alone: no include path and no definitions, since the
    // file must carry its own. The references returned by compile() stay valid through the later
    // calls, because inserting into a std::map does not move its elements.
    const auto& from_export = compile(hits[0], {"-DRND_SEED=12345"});
    // The project source still includes headers relative to the source root and takes its
    // definitions from the command line, so both are supplied here, with the same seed as above.
    std::vector<std::string> flags{"-I", SOURCE_ROOT, "-DRND_SEED=12345"};
    for (const auto& d : entry->definitions) flags.push_back("-D" + d);
    const auto& from_project = compile(entry->source, flags);
    const auto& judge = compile(program_in(pkg / "output_validator"), {});
    ASSERT_TRUE(from_export.ok) << from_export.diagnostics;
    ASSERT_TRUE(from_project.ok) << from_project.diagnostics;
    ASSERT_TRUE(judge.ok) << judge.diagnostics;

    // exported() has already called generated() for this task, so this returns the cached root,
    // whose package holds the generated tests.
    const suite::package src = suite::load_package((generated("guess") / "guess/package").string(), "guess");
    for (const auto& t : src.tests) {
        SCOPED_TRACE(t.name);
        support::dialogue_options o;
        o.input = support::read_file(src.input(t));
        o.answer = support::read_file(src.answer(t));
        o.judge_args = t.args;
        o.wall_limit = 60;
        // Both programs face the same judge binary with the same options, so a difference between
        // the dialogues comes from the solutions.
        const auto a = support::dialogue(from_export.binary, judge.binary, o);
        const auto b = support::dialogue(from_project.binary, judge.binary, o);
        // A failure ends both processes almost together, so WA and RTE may swap, and the kill may
        // cut the output short: a failed dialogue's outputs must agree as far as both go.
        const bool won = a.outcome == support::verdict::AC;
        EXPECT_EQ(won, b.outcome == support::verdict::AC) << a.describe() << "\n" << b.describe();
        EXPECT_FALSE(a.transcript_truncated);
        const std::string x = a.solution_output(), y = b.solution_output();
        // EXPECT_TRUE with the sizes keeps a failure from printing both outputs in full. In the
        // lost case only the common length is compared: "3\n7\n" against "3\n" compares two
        // characters and passes, and an empty output agrees with anything.
        if (won) EXPECT_TRUE(x == y) << "outputs differ (" << x.size() << " and " << y.size() << " bytes)";
        else EXPECT_EQ(x.compare(0, std::min(x.size(), y.size()), y, 0, std::min(x.size(), y.size())), 0);
    }
}

// The parameter doubles as the test's name, so a new value must use only letters, digits and
// underscores. It must also be a name in sources.txt and the stem of a file in the export.
INSTANTIATE_TEST_SUITE_P(Deliverables, ExportClockSeeded,
                         testing::Values("guess_front_swap_shuffled", "guess_front_swap_repeat"),
                         [](const testing::TestParamInfo<std::string>& i) { return i.param; });

}  // namespace
