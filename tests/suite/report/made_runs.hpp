// Synthetic packages, runs and expectations for the report's rules: a task of two tests, a run
// with its verdict and time, an expectation from its verdict sets.
#pragma once

#include <set>
#include <string>
#include <utility>

#include "suite/package/package.hpp"
#include "suite/running/judging.hpp"
#include "support/verdict.hpp"

namespace report_testing {

using suite::expectation;
using suite::package;
using suite::run_record;
using support::verdict;

inline package two_solutions() {
    package p;
    p.task = "t";
    p.tests = {{"a", {}, "", {}, {}, {}, 0, {}}, {"b", {}, "", {}, {}, {}, 0, {}}};
    p.lim.time_resolution = 0.1;
    return p;
}

inline run_record run(const std::string& solution, const std::string& test, verdict v, double cpu = 0.1) {
    run_record r;
    r.task = "t", r.solution = solution, r.test = test, r.v = v, r.cpu = cpu;
    return r;
}

inline expectation expect_sets(std::set<verdict> permitted, std::set<verdict> required = {}) {
    expectation e;
    e.permitted = std::move(permitted);
    e.required = std::move(required);
    return e;
}

}  // namespace report_testing
