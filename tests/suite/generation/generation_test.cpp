// Generation from a manifest (generators/generators.yaml): the gensum fixture made by the suite
// binary, file for file as gensum.expected lists it (the listing of what the format's tools made
// of the same fixture), what a second generate does after no change and after one, the errors of
// broken manifests, and the seeds.
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "suite/package/manifest.hpp"
#include "support/files.hpp"
#include "support/process.hpp"
#include "support/sha256.hpp"
#include "tests/suite/testing.hpp"

namespace {

namespace fs = std::filesystem;

struct generated_package {
    fs::path root = suite_testing::fresh_folder("suite-generation");
    fs::path dir = suite_testing::copy_fixture("gensum", root);
    ~generated_package() { fs::remove_all(root); }
    support::process_outcome suite(const std::vector<std::string>& args) const {
        std::vector<std::string> all = {"--out", (root / "out").string()};
        all.insert(all.end(), args.begin(), args.end());
        return suite_testing::run_suite(all);
    }
    support::process_outcome generate(const std::vector<std::string>& extra = {}) const {
        std::vector<std::string> args{"generate", dir.string()};
        args.insert(args.end(), extra.begin(), extra.end());
        return suite(args);
    }
    // "./path sha256" per file, "./path -> target" per link, as gensum.expected has them.
    std::string listing() const {
        std::vector<std::string> lines;
        for (const auto& e : fs::recursive_directory_iterator(dir / "data")) {
            const std::string rel = "./" + e.path().lexically_relative(dir / "data").generic_string();
            if (e.is_symlink()) lines.push_back(rel + " -> " + fs::read_symlink(e.path()).generic_string());
            else if (e.is_regular_file()) lines.push_back(rel + " " + support::sha256_file(e.path().string()));
        }
        std::sort(lines.begin(), lines.end());
        std::string out;
        for (const auto& l : lines) out += l + "\n";
        return out;
    }
    void put(const std::string& file, const std::string& text) const { suite_testing::put(dir / file, text); }
};

std::string last_line(const std::string& s) {
    const auto end = s.find_last_not_of('\n');
    return s.substr(s.rfind('\n', end) + 1, end - s.rfind('\n', end));
}

TEST(Generation, FixtureMadeAsTheFormatsToolsMakeIt) {
    const generated_package p;
    const auto first = p.generate();
    ASSERT_TRUE(first.exited(0)) << first.out << first.err;
    EXPECT_EQ(last_line(first.out), "suite generate: gensum: 20 cases: 20 generated, 0 up to date");
    EXPECT_EQ(p.listing(), support::read_file(FIXTURE_DIR "/formats/gensum.expected"));

    const auto again = p.generate();
    EXPECT_TRUE(again.exited(0)) << again.err;
    EXPECT_EQ(last_line(again.out), "suite generate: gensum: 20 cases: all up to date, nothing generated");

    // Another generator: its cases only (sample/2, two listed, two ranged, the group's two).
    p.put("generators/echo.py", support::read_file((p.dir / "generators/echo.py").string()) + "# changed\n");
    const auto changed = p.generate();
    EXPECT_TRUE(changed.exited(0)) << changed.err;
    EXPECT_EQ(last_line(changed.out), "suite generate: gensum: 20 cases: 7 generated, 13 up to date");
    EXPECT_EQ(p.listing(), support::read_file(FIXTURE_DIR "/formats/gensum.expected"));

    // A file edited by hand is made again; a file the manifest does not make is named and kept.
    p.put("data/secret/11-copied.in", "edited\n1\n1\n");
    p.put("data/secret/stray.in", "1\n");
    const auto edited = p.generate();
    EXPECT_TRUE(edited.exited(0)) << edited.err;
    EXPECT_NE(edited.out.find("  data/secret/stray.in: not made by generators/generators.yaml (left in place)\n"),
              std::string::npos) << edited.out;
    EXPECT_EQ(last_line(edited.out),
              "suite generate: gensum: 20 cases: 1 generated, 19 up to date; 1 file(s) in data/ not from the manifest");
    EXPECT_TRUE(fs::exists(p.dir / "data/secret/stray.in"));
    fs::remove(p.dir / "data/secret/stray.in");
    EXPECT_EQ(p.listing(), support::read_file(FIXTURE_DIR "/formats/gensum.expected"));
}

// A generator whose output changes from run to run is refused, whether its case is new or
// --check-deterministic reruns it; the other cases are made.
TEST(Generation, NondeterministicGeneratorIsCaught) {
    const generated_package p;
    const std::string clock = "import time\nprint('t')\nprint(1)\nprint(time.time_ns() % 1000000)\n";
    p.put("generators/clock.py", clock);
    std::string manifest = support::read_file((p.dir / "generators/generators.yaml").string());
    manifest.replace(manifest.find("      - written:"), 0, "      - clock: clock.py\n");
    p.put("generators/generators.yaml", manifest);
    const auto r = p.generate();
    EXPECT_FALSE(r.exited(0));
    EXPECT_NE(r.out.find("secret/13-clock: generator is not deterministic: two runs of `clock.py` differ"), std::string::npos)
        << r.out;
    EXPECT_NE(r.err.find("1 case(s) failed"), std::string::npos) << r.err;

    p.put("generators/clock.py", "print('t')\nprint(1)\nprint(5)\n");
    ASSERT_TRUE(p.generate().exited(0));
    p.put("generators/clock.py", clock);  // its key kept by a file of the same name is not enough:
    const auto rerun = p.generate({"--check-deterministic"});
    EXPECT_FALSE(rerun.exited(0));
    EXPECT_NE(rerun.out.find("not deterministic"), std::string::npos) << rerun.out;
}

// `suite run` on a package whose data is not generated generates it first, then judges it.
TEST(Generation, RunGeneratesFirst) {
    const generated_package p;
    const auto r = p.suite({"--bin", BIN_DIR, "run", p.dir.string()});
    EXPECT_TRUE(r.exited(0)) << r.out << r.err;
    EXPECT_NE(r.out.find("suite run: gensum: 20 cases: 20 generated, 0 up to date"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("expectations: 1 of 1 met"), std::string::npos) << r.out;
}

// The output self-tests are judged while they are generated, as the format's tools judge them: a
// case the output validator judges otherwise, or without its answer, fails and stays out of
// data/; the others are made and counted among generate's self-tests.
TEST(Generation, OutputSelfTestsAreJudged) {
    const generated_package p;
    p.put("generators/generators.yaml", support::read_file((p.dir / "generators/generators.yaml").string()) +
                                            "  valid_output:\n    data:\n"
                                            "      spaced: {in: \"s\\n1\\n5\\n\", ans: \"5\\n\", out: \"  5\\n\"}\n"
                                            "      wrong: {in: \"t\\n1\\n5\\n\", ans: \"5\\n\", out: \"4\\n\"}\n"
                                            "      unanswered: {in: \"u\\n1\\n5\\n\", out: \"5\\n\"}\n"
                                            "  invalid_output:\n    data:\n"
                                            "      wrong: {in: \"w\\n1\\n5\\n\", ans: \"5\\n\", out: \"6\\n\"}\n"
                                            "      right: {in: \"r\\n1\\n5\\n\", ans: \"5\\n\", out: \"5\\n\"}\n");
    // A committed invalid input (a case without a rule) is held to the same rule as a made one.
    std::string with_kept = support::read_file((p.dir / "generators/generators.yaml").string());
    with_kept.replace(with_kept.find("      bad-n:\n"), 0, "      kept-valid:\n");
    p.put("generators/generators.yaml", with_kept);
    fs::create_directories(p.dir / "data/invalid_input");
    p.put("data/invalid_input/kept-valid.in", "k\n1\n5\n");
    const auto r = p.generate();
    EXPECT_FALSE(r.exited(0));
    for (const char* line : {"  invalid_input/kept-valid: the input validator accepts this invalid input\n",
                             "  valid_output/wrong: output validator rejected, expected accepted: token 1 (line 1): expected `5`, got `4`\n",
                             "  valid_output/unanswered: an output self-test without its .ans\n",
                             "  invalid_output/right: output validator accepted, expected rejected"})
        EXPECT_NE(r.out.find(line), std::string::npos) << line << "\n" << r.out;
    EXPECT_EQ(last_line(r.out), "suite generate: gensum: 26 cases: 22 generated, 0 up to date, 4 failed");
    for (const char* made : {"valid_output/spaced.out", "invalid_output/wrong.out"}) EXPECT_TRUE(fs::exists(p.dir / "data" / made)) << made;
    for (const char* refused : {"valid_output/wrong.in", "valid_output/unanswered.in", "invalid_output/right.in"})
        EXPECT_FALSE(fs::exists(p.dir / "data" / refused)) << refused;

    // Without the failing ones, generate's proofs count every self-test; this validator keeps no
    // record of its bounds, and generate says so.
    std::string manifest = support::read_file((p.dir / "generators/generators.yaml").string());
    fs::remove(p.dir / "data/invalid_input/kept-valid.in");
    for (const char* gone : {"      kept-valid:", "      wrong: {in: \"t", "      unanswered:", "      right:"}) {
        const auto at = manifest.find(gone);
        manifest.erase(at, manifest.find('\n', at) + 1 - at);
    }
    p.put("generators/generators.yaml", manifest);
    const auto fixed = p.generate();
    EXPECT_TRUE(fixed.exited(0)) << fixed.out << fixed.err;
    EXPECT_NE(fixed.out.find("gensum: input validator v records no bounds"), std::string::npos) << fixed.out;
    EXPECT_NE(fixed.out.find("self-tests: 3 of 3 as expected"), std::string::npos) << fixed.out;
}

// A validator on the toolkit's strict reader records its bounds: generate's proofs on any package
// (here a new problem) then give the bounds table and the mutants one past each end, all rejected.
TEST(Generation, ProofsOfAValidatorThatRecordsBounds) {
    const generated_package p;
    ASSERT_TRUE(p.suite({"new", "fresh", "--dir", p.root.string()}).exited(0));
    const auto r = p.suite({"generate", (p.root / "fresh").string()});
    ASSERT_TRUE(r.exited(0)) << r.out << r.err;
    EXPECT_NE(r.out.find("fresh: bounds the tests reach"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\n  n      1..200000  seen 1.."), std::string::npos) << r.out;
    const auto at = r.out.find("  mutants: ");
    ASSERT_NE(at, std::string::npos) << r.out;
    std::istringstream counts(r.out.substr(at + 11));
    int rejected = 0, made = 0;
    std::string of;
    counts >> rejected >> of >> made;
    EXPECT_GT(made, 0);
    EXPECT_EQ(rejected, made);
}

// What a manifest may not say, each refused with its line, as the format's tools refuse it.
TEST(Generation, BrokenManifestsAreRefused) {
    const struct {
        const char* what;
        std::string cases, message;
    } rows[] = {
        {"no input", "      x:\n        solution: /submissions/accepted/sol.cpp\n", ":6: secret/x: no `generate`, `copy` or `in` makes its input"},
        {"two seeds", "      x: gen {seed} {seed:1}\n", ":5: secret/x: `{seed}` may appear once in a command"},
        {"unknown key", "      x:\n        in: '1'\n        foo: 1\n", ":7: unknown key `foo`"},
        {"a path as a name", "      a/b: gen 1\n", ":5: `a/b` is not a name for a test case or group"},
        {"count 0", "      x:\n        generate: gen {count}\n        count: 0\n", ":7: `count` is from 1 to 100"},
        {"count 101", "      x:\n        generate: gen {count}\n        count: 101\n", ":7: `count` is from 1 to 100"},
        {"empty range", "      x:\n        generate: gen {count}\n        count: 3..=2\n", ":7: `count` range is empty or too long"},
        {"twice by count", "      x-2: gen 1\n      x:\n        generate: gen {count}\n        count: 2\n", ":7: `secret/x-2` is declared twice"},
        {"solution not from the root", "      x:\n        in: '1'\n        solution: sol.cpp\n", ":7: `solution` is a path from the package root"},
        {"a list item of two keys", "      - {a: gen 1, b: gen 2}\n", ""},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        const fs::path dir = fs::temp_directory_path() / ("suite-manifest-" + std::to_string(getpid()));
        fs::create_directories(dir / "generators");
        const bool list = r.cases.rfind("      - ", 0) == 0;
        support::write_file((dir / "generators/generators.yaml").string(),
                            "data:\n  sample: {}\n  secret:\n    data:\n" + r.cases);
        try {
            suite::read_manifest(dir.string(), "/submissions/accepted/sol.cpp");
            ADD_FAILURE() << "accepted";
        } catch (const std::runtime_error& e) {
            const std::string want = list ? ":5: each item of a `data` list is a mapping of one key" : r.message;
            EXPECT_NE(std::string(e.what()).find((dir / "generators/generators.yaml").string() + want), std::string::npos)
                << e.what();
        }
        fs::remove_all(dir);
    }
}

// Seeds as the format's tools draw them (values read from their generated files): SHA-512 of
// salt and command modulo 2^31, the next value for each retry, and ":<value - 1>" after the salt
// for the cases of a count after the first.
TEST(Generation, Seeds) {
    EXPECT_EQ(suite::command_seed("abc", "rand.cpp {name} 3 {seed}"), 680248512);
    EXPECT_EQ(suite::command_seed("", "echo.py {seed}"), 1279521843);
    EXPECT_EQ(suite::command_seed("abc", "flaky.py {seed}", 1), 1062909927);
    EXPECT_EQ(suite::command_seed(":1", "echo.py {seed} 2"), 1545683373);
    EXPECT_EQ(suite::command_seed(":4", "echo.py x5 {seed}"), 266003717);
}

}  // namespace
