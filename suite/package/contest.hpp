// A contest: a folder of problem packages (one folder each, in the suite's layout or the open
// format), with an optional contest.yaml (its name) and problems.yaml (the problems in order,
// with their labels), as the peer tools keep them. Reading is linear in the folder's entries.
#pragma once

#include <string>
#include <vector>

namespace suite {

struct contest_problem {
    std::string label;  // "A", or problems.yaml's label
    std::string id;     // the problem's folder name
    std::string dir;    // its package folder
};

struct contest {
    std::string dir;
    std::string name;  // contest.yaml's name; the folder's name without one
    std::string subtitle;
    std::vector<contest_problem> problems;  // in problems.yaml's order, else by folder name
};

// A folder without problem.yaml that has contest.yaml or problems.yaml, or a sub-folder that holds
// a problem.yaml.
bool is_contest(const std::string& dir);

// Throws std::runtime_error "<file>:<line>: <reason>" on a problems.yaml entry that names no
// problem folder, a problem named twice, or a contest without problems.
contest load_contest(const std::string& dir);

// The task arguments with each contest folder replaced by its problems' folders, in order. A bare
// name is a contest only where it is no task of `root` (<root>/<name>/package).
std::vector<std::string> expand_contests(const std::string& root, const std::vector<std::string>& tasks);

}  // namespace suite
