// Program text in the reports: printable for terminals and pages, and a report.json that stays
// UTF-8.
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "suite/report/expect.hpp"
#include "suite/package/exported.hpp"
#include "suite/report/report.hpp"
#include "suite/running/judging.hpp"
#include "suite/package/package.hpp"
#include "suite/report/timelimit.hpp"
#include "suite/report/window.hpp"
#include "support/format.hpp"
#include "support/interactive.hpp"
#include "support/process.hpp"
#include "support/verdict.hpp"

namespace {

using namespace suite;
using namespace support;

// Messages are cut by bytes, never inside a character, and bytes that are not UTF-8 at all (a
// solution's output in a message) still give a report.json that reads back.
// Program text for terminals and reports: controls and broken UTF-8 escaped, the rest kept.
TEST(SuiteReport, ProgramTextIsPrintable) {
    const struct {
        std::string in, out;
    } rows[] = {
        {"plain \xC3\xA9 text", "plain \xC3\xA9 text"},
        {"\x1b[32mgreen\r\n", "\\x1b[32mgreen\\x0d\\x0a"},
        {"bell\a tab\t del\x7f", "bell\\x07 tab  del\\x7f"},
        {"c1 \xC2\x9B csi", "c1 \\xc2\\x9b csi"},
        {"broken \xFF \xC3", "broken \\xff \\xc3"},
        {"overlong \xC0\xAF", "overlong \\xc0\\xaf"},
        {std::string("nul\0x", 5), "nul\\x00x"},
    };
    for (const auto& r : rows) EXPECT_EQ(support::printable(r.in), r.out) << r.in;
    EXPECT_TRUE(support::plain_text("two\nlines\twith \xE2\x82\xAC"));
    for (const std::string& bad : {std::string("\xEF\xBB\xBF" "bom"), std::string("a\0b", 3), std::string("\xFF"),
                                  std::string("esc\x1b"), std::string("\xED\xA0\x80")})
        EXPECT_FALSE(support::plain_text(bad)) << bad;
}

TEST(SuiteReport, JsonStaysUtf8) {
    EXPECT_EQ(cut_text("ab\xC3\xA9z", 3), "ab...");
    EXPECT_EQ(cut_text("ab\xC3\xA9z", 4), "ab\xC3\xA9...");
    EXPECT_EQ(cut_text("\xE2\x82\xAC\xE2\x82\xAC", 5), "\xE2\x82\xAC...");
    EXPECT_EQ(cut_text("short", 5), "short");
    namespace fs = std::filesystem;
    const fs::path file = fs::temp_directory_path() / ("suite-json-" + std::to_string(getpid()) + ".json");
    package p;
    p.task = "demo";
    task_report t;
    t.p = &p;
    run_record r;
    r.task = "demo", r.solution = "demo_a", r.test = "s/1", r.v = verdict::WA;
    r.message = "got \xFF\xC3 and \"quotes\"";
    t.runs.push_back(r);
    write_json(file.string(), {t}, {});
    const run_history h = read_report(file.string());
    ASSERT_EQ(h.runs.size(), 1u);
    EXPECT_EQ(h.runs[0].message, "got \xEF\xBF\xBD\xEF\xBF\xBD and \"quotes\"");  // replacement characters
    EXPECT_EQ(h.runs[0].v, verdict::WA);
    fs::remove(file);
}

}  // namespace
