// The submission folders of the 2025-09 version and their default verdicts.
#include "suite/package/submission_folders.hpp"

namespace suite {

using support::verdict;

// Built on the first call and kept until the program ends, so pointers into it from find_folder
// stay valid.
const std::vector<folder_rule>& folder_rules() {
    using enum verdict;
    static const std::vector<folder_rule> rules = {
        {"accepted", {AC}, {}},
        {"wrong_answer", {AC, WA}, {WA}},
        {"time_limit_exceeded", {AC, TLE}, {TLE}},
        {"run_time_error", {AC, RTE}, {RTE}},
        {"brute_force", {AC, RTE, TLE}, {RTE, TLE}},
        {"rejected", {AC, WA, TLE, RTE}, {RTE, TLE, WA}},
    };
    return rules;
}

// The match is exact, and an unknown folder gives nullptr.
const folder_rule* find_folder(const std::string& folder) {
    for (const auto& r : folder_rules())
        if (folder == r.folder) return &r;
    return nullptr;
}

std::set<verdict> fold_memory(std::set<verdict> s) {
    // {AC, MLE} becomes {AC, RTE}, and {MLE, RTE} becomes {RTE}; a set without MLE is unchanged.
    if (s.erase(verdict::MLE)) s.insert(verdict::RTE);
    return s;
}

}  // namespace suite
