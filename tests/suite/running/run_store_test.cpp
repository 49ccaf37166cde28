// The run store on a synthetic package: every ingredient of a run's key invalidates a stored
// result and nothing else does, damaged or mismatched records are never hits, the hash memo
// notices a change that keeps size and mtime, and only results worth keeping are kept.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <unistd.h>

#include <filesystem>
#include <functional>
#include <set>
#include <string>

#include "suite/package/package.hpp"
#include "suite/running/judging.hpp"
#include "suite/running/run_store.hpp"
#include "suite/running/timing.hpp"
#include "support/files.hpp"
#include "support/verdict.hpp"
#include "tests/suite/testing.hpp"

namespace {

using namespace suite;
using namespace support;
namespace fs = std::filesystem;

// One batch task with one test, its two programs as plain files (only their bytes matter here).
struct scene {
    fs::path root;
    package p;
    run_settings s;

    explicit scene(const std::string& name) {
        root = suite_testing::fresh_folder("run-store-test", name);
        fs::create_directories(root / "bin");
        fs::create_directories(root / "pkg/data/secret");
        p.task = "sum";
        p.dir = (root / "pkg").string();
        p.output_validator = "sum_checker";
        test_case t;
        t.name = "secret/01";
        t.args = {"strict"};
        p.tests.push_back(t);
        s.bin = (root / "bin").string();
        write_file(s.bin + "/sum_fast", "program one");
        write_file(s.bin + "/sum_slow", "program two");
        write_file(s.bin + "/sum_checker", "checker");
        write_file(p.input(p.tests[0]), "1\n2 3\n");
        write_file(p.answer(p.tests[0]), "5\n");
    }
    ~scene() { fs::remove_all(root); }
    std::string memo() const { return (root / "store/file-hashes.json").string(); }
    // A key as a fresh invocation computes it, with the memo of earlier ones.
    nlohmann::json key(const std::string& solution = "sum_fast") {
        file_hashes h(memo());
        auto k = run_key(p, solution, p.tests[0], s, h);
        h.save();
        return k;
    }
};

run_record accepted(double cpu = 0.05) {
    run_record r;
    r.v = verdict::AC;
    r.cpu = cpu;
    r.wall = cpu + 0.01;
    r.memory_kib = 1234;
    r.status = "exit 0";
    r.message = "5 sums \xff right";  // not UTF-8: the record stays valid JSON
    return r;
}

TEST(RunStore, EachIngredientOfTheKeyCausesARerun) {
    const struct {
        const char* change;
        bool reused;
        std::function<void(scene&)> apply;
        const char* solution = "sum_fast";
    } rows[] = {
        {"nothing", true, [](scene&) {}},
        {"binary rewritten, same bytes", true, [](scene& c) { write_file(c.s.bin + "/sum_fast", "program one"); }},
        {"binary", false, [](scene& c) { write_file(c.s.bin + "/sum_fast", "program one, rebuilt"); }},
        {"input", false, [](scene& c) { write_file(c.p.input(c.p.tests[0]), "1\n2 4\n"); }},
        {"answer", false, [](scene& c) { write_file(c.p.answer(c.p.tests[0]), "6\n"); }},
        {"checker", false, [](scene& c) { write_file(c.s.bin + "/sum_checker", "checker 2"); }},
        {"checker argument", false, [](scene& c) { c.p.tests[0].args = {"lenient"}; }},
        {"time limit", false, [](scene& c) { c.s.time_limit_s = 2; }},
        {"TLE margin", false, [](scene& c) { c.s.tle_cap_factor = 2; }},
        {"memory limit", false, [](scene& c) { c.s.memory_limit_bytes /= 2; }},
        {"output limit", false, [](scene& c) { c.s.output_limit_bytes /= 2; }},
        {"address space on top", false, [](scene& c) { c.s.address_space_extra_bytes = 0; }},
        {"output past the limit dropped", false, [](scene& c) { c.s.output_limit_stops = false; }},
        {"multi-pass", false, [](scene& c) { c.p.multi_pass = true; }},
        {"another solution", false, [](scene&) {}, "sum_slow"},
        {"same bytes, other name", false, [](scene& c) { write_file(c.s.bin + "/sum_slow", "program one"); }, "sum_slow"},
        {"judge in place of checker", false, [](scene& c) {
             c.p.interactive = true;
             c.p.judge = "sum_checker";
         }},
    };
    for (const auto& row : rows) {
        scene c("table");
        const run_store store((c.root / "store").string());
        store.put(c.key(), accepted());
        row.apply(c);
        const auto found = store.find(c.key(row.solution));
        EXPECT_EQ(found.has_value(), row.reused) << row.change;
        if (found) {
            EXPECT_EQ(found->v, verdict::AC);
            EXPECT_EQ(found->memory_kib, 1234);
            EXPECT_DOUBLE_EQ(found->cpu, 0.05);
            EXPECT_EQ(found->message, "5 sums \uFFFD right") << row.change;
        }
    }
}

// The Slurm batch carries the settings to the nodes in this form: every limit comes back as it
// went, so a node's run key (which holds the limits) is the submitting host's.
TEST(RunStore, SettingsComeBackFromTheirJson) {
    scene c("settings");
    c.s.time_limit_s = 2.5, c.s.tle_cap_factor = 3, c.s.memory_limit_bytes = 123456789;
    c.s.address_space_extra_bytes = 42, c.s.output_limit_bytes = 7, c.s.output_limit_stops = false;
    c.s.keep = (c.root / "kept").string();
    const run_settings back = settings_from(settings_json(c.s), "/node/scratch");
    EXPECT_EQ(limits_json(back), limits_json(c.s));
    EXPECT_EQ(back.bin, c.s.bin);
    EXPECT_EQ(back.keep, c.s.keep);
    EXPECT_EQ(back.work, "/node/scratch");
    EXPECT_EQ(c.key(), [&] {
        file_hashes h;
        return run_key(c.p, "sum_fast", c.p.tests[0], back, h);
    }());
    nlohmann::json missing = settings_json(c.s);
    missing.erase("output_limit_stops");
    EXPECT_THROW(settings_from(missing, ""), nlohmann::json::exception);
}

TEST(RunStore, DamagedOrForeignRecordsAreMisses) {
    scene c("damaged");
    const run_store store((c.root / "store").string());
    auto records = [&] {
        std::set<fs::path> out;
        for (const auto& e : fs::directory_iterator(c.root / "store"))
            if (e.path().filename() != "file-hashes.json") out.insert(e.path());
        return out;
    };
    const auto key = c.key();
    store.put(key, accepted());
    const fs::path record = *records().begin();
    const std::string whole = read_file(record.string());
    ASSERT_TRUE(store.find(key));
    auto other = key;
    other["time_limit"] = 3.0;
    store.put(other, accepted());
    auto both = records();
    both.erase(record);
    ASSERT_EQ(both.size(), 1u);
    const std::string foreign = read_file(both.begin()->string());  // as a hash collision would place it

    for (const std::string& text : {whole.substr(0, whole.size() / 2), std::string(), std::string("{\"key\": 1}"), foreign}) {
        write_file(record.string(), text);
        EXPECT_FALSE(store.find(key)) << text;
    }
}

TEST(RunStore, MemoSeesAChangeThatKeepsSizeAndTime) {
    scene c("memo");
    const std::string bin = c.s.bin + "/sum_fast";
    // Left alone long enough to be memoised.
    const auto old = fs::file_time_type::clock::now() - std::chrono::hours(1);
    fs::last_write_time(bin, old);
    usleep(1'200'000);
    const auto before = c.key();
    EXPECT_NE(read_file(c.memo()).find("sum_fast"), std::string::npos);  // the memo is in use
    EXPECT_EQ(c.key(), before);
    write_file(bin, "program One");  // same size
    fs::last_write_time(bin, old);   // and the same time, as a careless copy would leave it
    EXPECT_NE(c.key(), before);
}

// A result measured alone near the limit keeps its mark in the store: at the limit itself it only
// asks the next run to measure it alone again; far enough from it, it stands.
TEST(RunStore, NearLimitRecordsAreReusedOnlyFarFromTheLimit) {
    scene c("near");
    const run_store store((c.root / "store").string());
    auto r = accepted();
    r.near_limit = true;
    r.cpu = 0.9 * c.s.time_limit_s;
    store.put(c.key(), r);
    auto found = store.find(c.key());
    ASSERT_TRUE(found);
    EXPECT_TRUE(found->near_limit);
    EXPECT_FALSE(reusable(*found, c.s));
    EXPECT_TRUE(alone_at_once(*found, c.s));
    found->cpu = 0.7 * c.s.time_limit_s;
    EXPECT_TRUE(reusable(*found, c.s));
}

// Lone times within [0.8, 1.25] x the limit stand once two or more agree on the side of the limit
// they fall on; fewer ask for another at once, disagreeing ones for another in the next run.
TEST(RunStore, LoneTimesAtTheLimitStandOnceTheyAgree) {
    scene c("lone");
    const run_store store((c.root / "store").string());
    const double tl = c.s.time_limit_s;
    const struct {
        double cpu;
        std::vector<double> alone;
        bool reused, again;
    } rows[] = {
        {0.9, {0.9}, false, true},
        {0.9, {0.92, 0.9}, true, false},
        {1.05, {1.04, 1.05}, true, false},
        {1.01, {0.99, 1.01}, false, false},
        {1.01, {0.99, 1.01, 1.02, 1.01}, false, false},
        {1.01, {1.02, 1.01, 1.02, 1.01}, true, false},
        {0.7, {0.7}, true, false},
    };
    for (const auto& row : rows) {
        auto r = accepted();
        r.near_limit = true;
        r.cpu = row.cpu * tl;
        for (double t : row.alone) r.alone.push_back(t * tl);
        store.put(c.key(), r);
        const auto found = store.find(c.key());  // the lone times survive the store
        ASSERT_TRUE(found);
        EXPECT_EQ(found->alone.size(), row.alone.size());
        EXPECT_EQ(reusable(*found, c.s), row.reused) << row.cpu << " " << row.alone.size();
        EXPECT_EQ(measure_again(*found, c.s), row.again) << row.cpu << " " << row.alone.size();
    }
}

TEST(RunStore, OnlyResultsWorthKeepingAreReusable) {
    run_settings s;
    s.time_limit_s = 1;
    const struct {
        verdict v;
        double cpu;
        bool near_limit;
        bool keep;
        bool wall_capped = false;
    } rows[] = {
        {verdict::AC, 0.49, false, true},  {verdict::AC, 0.5, false, false}, {verdict::TLE, 1.5, false, false},
        {verdict::TLE, 1.53, false, true}, {verdict::WA, 0.1, false, true},
        // Measured alone: reused outside [0.8, 1.25] x the limit.
        {verdict::AC, 0.79, true, true},   {verdict::AC, 0.8, true, false},  {verdict::TLE, 1.25, true, false},
        {verdict::TLE, 1.26, true, true},
        {verdict::JE, 0.01, false, false}, {verdict::TLE, 0.01, false, false, true},
    };
    for (const auto& row : rows) {
        run_record r;
        r.v = row.v, r.cpu = row.cpu, r.near_limit = row.near_limit, r.wall_capped = row.wall_capped;
        EXPECT_EQ(reusable(r, s), row.keep) << name(row.v) << " " << row.cpu;
    }
}

}  // namespace
