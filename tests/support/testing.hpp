// Helpers shared by the deliverable tests: running a built deliverable, splitting its output,
// and the sanitizer-aware check that a run ended cleanly.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "support/process.hpp"

namespace testing_support {

// A built executable of this build tree; TASKPREP_BIN points the tests at another one.
inline std::string bin(const std::string& name) {
    const char* dir = std::getenv("TASKPREP_BIN");
    return std::string(dir ? dir : BIN_DIR) + "/" + name;
}

inline support::process_outcome run_bin(const std::string& deliverable, const std::string& input,
                                   const support::run_options& opt = {}) {
    return support::run(bin(deliverable), input, opt);
}

inline std::vector<std::string> tokens(const std::string& text) {
    std::istringstream in(text);
    std::vector<std::string> out;
    for (std::string t; in >> t;) out.push_back(t);
    return out;
}

// A run stopped on bad input: non-zero status, a one-line message, no sanitizer report.
inline void expect_clean_stop(const support::process_outcome& r, const std::string& what) {
    EXPECT_EQ(r.signal, 0) << what << ": " << r.describe() << "\n" << r.err;
    EXPECT_FALSE(r.timed_out) << what;
    EXPECT_NE(r.exit_code, 0) << what;
    EXPECT_EQ(r.err.find("Sanitizer"), std::string::npos) << what << "\n" << r.err;
    EXPECT_EQ(r.err.find("runtime error"), std::string::npos) << what << "\n" << r.err;
    ASSERT_FALSE(r.err.empty()) << what;
    EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << what << ": expected one line, got\n" << r.err;
}

inline void expect_ok(const support::process_outcome& r, const std::string& what = "") {
    EXPECT_TRUE(r.exited(0)) << what << ": " << r.describe() << "\n" << r.err.substr(0, 2000);
}

}  // namespace testing_support
