// Scratch folders and confinement, as every build step and every run uses them: a fresh folder
// per step, the sweep of what killed processes left, and the limits of a confined program.
#pragma once

#include <cstdint>
#include <string>

#include "support/process.hpp"

namespace suite {

// A fresh scratch folder under `parent`, removed by the caller (a scratch_guard).
std::string make_scratch(const std::string& parent, const std::string& stem);
// Removes what processes now gone left in `parent`, the one sweep of such leftovers: entries
// named "<stem>-<pid>-<n>" (scratch folders of make_scratch, replace_file's "NAME.tmp-PID-N")
// whose name holds `marker` and whose process has ended.
void remove_dead_leftovers(const std::string& parent, const std::string& marker = "");
// `dir` made, and enterable from root's side (by a run that is not root), whatever the umask.
void make_enterable(const std::string& dir);
struct scratch_guard {
    std::string dir;
    ~scratch_guard();  // removes it with everything in it
};

// What a tool may write into a file: a feedback folder holds a few short messages.
constexpr std::uint64_t tool_file_bytes = std::uint64_t{64} << 20;

// `l` confined to `program`, which reads only what it is given by descriptor and writes only
// `own` (made here): a private tmpfs of the run's memory limit (tools: tool_file_bytes), gone
// after the run, where the kernel allows.
support::run_limits confined(support::run_limits l, const std::string& program, const std::string& own);

}  // namespace suite
