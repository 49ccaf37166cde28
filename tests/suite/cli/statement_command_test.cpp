// `suite statement` on the fixture package sum.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/process.hpp"
#include "tests/suite/fixture_packages.hpp"

namespace {

using namespace suite_testing;

// `suite statement`: the page under OUT/statements (a PDF too when pdflatex is on PATH), and a
// statement without its limits marker stops with the file's name.
TEST(SuiteStatement, WritesThePageAndNamesABrokenStatement) {
    const fs::path r = fresh_root("statement");
    fs::copy(fs::path(FIXTURE_DIR) / "sum", r / "sum", fs::copy_options::recursive);
    const auto good = cli(r, {"statement", "sum"});
    EXPECT_TRUE(good.exited(0)) << good.err;
    EXPECT_NE(read_text(r / "out/statements/sum.html").find("<th>Sample input 1</th>"), std::string::npos);
    EXPECT_EQ(fs::exists(r / "out/statements/sum.pdf"), support::find_on_path("pdflatex").has_value());
    EXPECT_FALSE(fs::exists(r / "out/work") && !fs::is_empty(r / "out/work"));

    const fs::path md = r / "sum/package/statement/problem.en.md";
    replace_in(md, "<!-- limits -->", "Time limit: 7 seconds.");
    const auto bad = cli(r, {"statement", "sum"});
    EXPECT_EQ(bad.exit_code, 1);
    EXPECT_NE(bad.err.find(md.string() + ": no `<!-- limits -->` marker"), std::string::npos) << bad.err;
    fs::remove_all(r);
}

}  // namespace
