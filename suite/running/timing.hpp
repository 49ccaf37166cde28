// The timing policy of `suite run`, in one place: which CPU times are near the limit, which runs
// are measured again alone (on a core of their own), and which stored results may stand for a run.
// Parallel runs blur times; a verdict that rests on a blurred time is not trusted. O(1) each.
#pragma once

#include <cstddef>

#include "suite/running/judging.hpp"
#include "suite/running/run_job.hpp"
#include "support/verdict.hpp"

namespace suite {

// How many runs are measured again at once, each pinned to a core that no other run of the suite
// shares: so many at once kept the spread of repeated CPU times as low as one at a time
// (bench/rerun_spread; the figures are in docs/packages.md, "Reused runs").
inline constexpr int reruns_at_once = 4;

// The band of CPU times measured again alone: [0.5, 1.5] x the limit.
inline bool near_limit(const run_settings& s, double cpu) { return cpu >= 0.5 * s.time_limit_s && cpu <= 1.5 * s.time_limit_s; }

// A time measured alone is steady to a few per cent: only within [0.8, 1.25] x the limit could
// another lone measurement turn its verdict.
inline bool far_from_limit(const run_settings& s, double cpu) { return cpu < 0.8 * s.time_limit_s || cpu > 1.25 * s.time_limit_s; }

// How many lone measurements a time within [0.8, 1.25] x the limit needs before it stands, and how
// many are kept.
inline constexpr std::size_t lone_measurements = 2, lone_kept = 4;

// Lone measurements of one binary, test and limit on one host class that agree on the side of the
// limit they fall on: another would most likely fall there too, so the result stands. Those that
// disagree sit at the limit itself, where only another measurement says more.
inline bool steady_at_limit(const run_record& r, const run_settings& s) {
    if (r.alone.size() < lone_measurements) return false;
    const bool over = r.alone.front() > s.time_limit_s;
    for (double t : r.alone)
        if ((t > s.time_limit_s) != over) return false;
    return (r.cpu > s.time_limit_s) == over;
}

// A result worth keeping: a parallel run near the limit is measured again alone, and a lone
// measurement at the limit itself until its lone times agree; a run stopped at the wall-clock cap
// may only have been starved by a loaded machine; a judge error puts the result itself in doubt.
inline bool reusable(const run_record& r, const run_settings& s) {
    if (r.wall_capped || r.v == support::verdict::JE) return false;
    return r.near_limit ? far_from_limit(s, r.cpu) || steady_at_limit(r, s) : !near_limit(s, r.cpu);
}

// After a lone measurement: whether the run is measured alone once more in this invocation (a
// time at the limit with fewer lone measurements than a steady one needs).
inline bool measure_again(const run_record& r, const run_settings& s) {
    return r.near_limit && !far_from_limit(s, r.cpu) && r.alone.size() < lone_measurements && r.v != support::verdict::JE &&
           !r.wall_capped;
}

// A stored result that is not reusable but sat near the limit: the run is made alone at once,
// not in parallel first only to be repeated.
inline bool alone_at_once(const run_record& stored, const run_settings& s) {
    return (stored.near_limit || near_limit(s, stored.cpu)) && !stored.wall_capped && stored.v != support::verdict::JE;
}

// A run of this round that is measured again alone: asked for at once, or made in parallel with a
// time in the band.
inline bool measure_alone(const job& j, const run_settings& s) {
    return j.alone || (j.done && j.error.empty() && near_limit(s, j.result.cpu));
}

}  // namespace suite
