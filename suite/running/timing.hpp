// The timing policy of `suite run`, in one place: which CPU times are near the limit, which runs
// are measured again with nothing else running, and which stored results may stand for a run.
// Parallel runs blur times; a verdict that rests on a blurred time is not trusted. O(1) each.
#pragma once

#include "suite/running/judging.hpp"
#include "suite/running/run_job.hpp"
#include "support/verdict.hpp"

namespace suite {

// The band of CPU times measured again alone: [0.5, 1.5] x the limit.
inline bool near_limit(const run_settings& s, double cpu) { return cpu >= 0.5 * s.time_limit_s && cpu <= 1.5 * s.time_limit_s; }

// A time measured alone is steady to a few per cent: only within [0.8, 1.25] x the limit could
// another lone measurement turn its verdict.
inline bool far_from_limit(const run_settings& s, double cpu) { return cpu < 0.8 * s.time_limit_s || cpu > 1.25 * s.time_limit_s; }

// A result worth keeping: a parallel run near the limit is measured again alone, and a lone
// measurement at the limit itself every time; a run stopped at the wall-clock cap may only have
// been starved by a loaded machine; a judge error puts the result itself in doubt.
inline bool reusable(const run_record& r, const run_settings& s) {
    if (r.wall_capped || r.v == support::verdict::JE) return false;
    return r.near_limit ? far_from_limit(s, r.cpu) : !near_limit(s, r.cpu);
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
