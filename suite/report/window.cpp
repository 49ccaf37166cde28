// The speed window: the lower end from the slowest run of the solutions that must not time out,
// the upper end from the most shallow kill among the solutions that must (each one's slowest run).
#include "suite/report/window.hpp"

#include <cstdlib>
#include <map>

#include "suite/report/timelimit.hpp"
#include "support/format.hpp"

namespace suite {

using support::fixed_text;
using support::seconds_text;

namespace {

// Computes how much slower or faster a judge may be before a solution loses its time role, and
// renders that range as text and JSON. compute_window reduces the runs to two ends, each a speed
// factor with the run that sets it. The speed_window methods only compare and describe those ends,
// and rely on its convention that an unset low end has factor 0 and an unset high end has factor
// infinity. parse_window reads a requested range, the kind of pair that covers and shortfall take
// as a and b.
constexpr double infinity = std::numeric_limits<double>::infinity();

// A run stopped at the wall-clock cap would not finish on any judge: as slow as can be.
double time_of(const run_record& r) { return r.wall_capped ? infinity : r.cpu; }

std::string factor_text(double f) { return f == infinity ? "any speed" : fixed_text(f, 2) + "x"; }

std::string run_text(const window_end& e) {
    return e.solution + " on " + e.test + ", " + (e.time == infinity ? "stopped at the wall-clock cap" : seconds_text(e.time)) +
           (e.at_least && e.time != infinity ? " (stopped at the cap)" : "");
}

}  // namespace

bool must_time_out(const expectation& e) {
    return role_of(e) == time_role::upper || (e.final_verdict && *e.final_verdict == support::verdict::TLE);
}

// time_limit must be above 0, since both factors divide by it.
speed_window compute_window(const package& p, double time_limit, const std::vector<run_record>& runs) {
    speed_window w;
    w.time_limit = time_limit;
    std::map<std::string, const run_record*> slowest;  // per upper-bound solution
    for (const auto& r : runs) {
        const expectation* e = r.task == p.task ? p.find_solution(r.solution) : nullptr;
        if (!e) continue;
        const time_role role = role_of(*e);
        // With ac_to_time_limit 2 and a limit of 1 s, a run of 0.4 s gives factor 0.8: a judge at
        // 0.8 times this speed needs 0.5 s for it, exactly half the limit.
        if (role == time_role::lower && (!w.low.set() || time_of(r) > w.low.time)) {
            // Accepted on a judge s times as fast while time / s <= limit / ac_to_time_limit.
            w.low = {p.lim.ac_to_time_limit * time_of(r) / time_limit, r.solution, r.test, time_of(r), r.capped};
        } else if (must_time_out(*e)) {
            const run_record*& s = slowest[r.solution];
            if (!s || time_of(r) > time_of(*s)) s = &r;
        }
    }
    for (const auto& [solution, r] : slowest) {
        // Killed on a judge s times as fast while time / s >= time_limit_to_tle x limit.
        const double f = time_of(*r) / (p.lim.time_limit_to_tle * time_limit);
        // With time_limit_to_tle 1.5 and a limit of 1 s, a slowest run of 3 s gives factor 2: a
        // judge twice as fast takes 1.5 s, just on the margin. A wall-capped run is not marked
        // at_least, because its time already counts as infinite.
        if (!w.high.set() || f < w.high.factor) w.high = {f, solution, r->test, time_of(*r), r->capped && !r->wall_capped};
    }
    // Infinity makes holds and covers pass on this side without a special case, while the empty
    // solution still lets set() report that no run backs the end.
    if (!w.high.set()) w.high.factor = infinity;
    return w;
}

// With low 0.8 and high 0.7 the window fails, unless 0.7 came from a capped run: the true end may
// then lie above 0.8.
bool speed_window::holds() const { return low.factor <= high.factor || high.at_least; }

// Stricter than holds: at_least is ignored, so a capped end of 0.7 does not cover a speed of 1.
bool speed_window::covers(double a, double b) const { return low.factor <= a && high.factor >= b; }

// Tests the negation of each comparison in covers, so the two must change together. An unset end
// never triggers a part for positive finite speeds, so the names printed are those of real runs.
std::string speed_window::shortfall(double a, double b) const {
    std::string why;
    if (low.factor > a)
        why = "on a judge " + factor_text(a) + " as fast, " + low.solution + " on " + low.test + " (" + seconds_text(low.time) +
              " here) would pass the accepted margin";
    if (high.factor < b) {
        if (!why.empty()) why += "; ";
        why += high.at_least ? "the kill of " + high.solution + " on " + high.test + " is measured only to " +
                                   factor_text(high.factor) + " (stopped at the cap, " + seconds_text(high.time) +
                                   "): its depth past that is unmeasured"
                             : "on a judge " + factor_text(b) + " as fast, " + high.solution + " on " + high.test + " (" +
                                   seconds_text(high.time) + " here) would finish within the time-out margin";
    }
    return why;
}

std::string speed_window::text() const {
    if (!low.set() && !high.set()) return "no time roles: every judge speed holds";
    // Both runs can be named here: an unset low end (0) or an unset high end (infinity) could not
    // have made holds fail.
    if (!holds())
        return "no judge speed holds every role: " + run_text(low) + " needs a judge at least " + factor_text(low.factor) +
               " as fast, but " + run_text(high) + " is killed only up to " + factor_text(high.factor);
    std::string s;
    // Tests the factor and not set(), since the upper end is also open when the binding kill was
    // stopped at the wall-clock cap.
    if (high.factor == infinity) s = "holds on any judge at least " + factor_text(low.factor) + " as fast as this host";
    else if (!low.set()) s = "holds on any judge up to " + std::string(high.at_least ? "at least " : "") + factor_text(high.factor) + " as fast as this host";
    else s = "holds on a judge " + factor_text(low.factor) + " to " + (high.at_least ? "at least " : "") + factor_text(high.factor) +
             " as fast as this host";
    s += " (slow end: " + (low.set() ? run_text(low) : "no solution that must not time out") + "; fast end: " +
         (high.set() ? run_text(high) : "no solution that must time out") + ")";
    return s;
}

nlohmann::json window_json(const speed_window& w) {
    auto end = [](const window_end& e) -> nlohmann::json {
        // An unset end becomes null as a whole. An infinite factor or time becomes null inside the
        // object, as JSON has no number for infinity.
        if (!e.set()) return nullptr;
        return {{"factor", e.factor == infinity ? nlohmann::json(nullptr) : nlohmann::json(rounded(e.factor))},
                {"solution", e.solution},
                {"test", e.test},
                {"cpu", e.time == infinity ? nlohmann::json(nullptr) : nlohmann::json(rounded(e.time))},
                {"at_least", e.at_least}};
    };
    return {{"low", end(w.low)}, {"high", end(w.high)}, {"holds", w.holds()}, {"text", w.text()}};
}

std::optional<std::pair<double, double>> parse_window(const std::string& s) {
    const auto comma = s.find(',');
    if (comma == std::string::npos) return std::nullopt;
    const std::string a = s.substr(0, comma), b = s.substr(comma + 1);
    char* end = nullptr;
    const double lo = std::strtod(a.c_str(), &end);
    // strtod leaves end at the terminator for an empty string too, so emptiness needs its own
    // check; *end catches trailing text, as in "1x" or a second comma.
    if (a.empty() || *end) return std::nullopt;
    const double hi = std::strtod(b.c_str(), &end);
    if (b.empty() || *end) return std::nullopt;
    // Written as a negated conjunction so that NaN, which strtod accepts, fails the comparisons
    // and is refused. The upper bound of 100 also shuts out infinity.
    if (!(lo > 0 && lo <= 1 && hi >= 1 && hi <= 100)) return std::nullopt;
    return std::pair{lo, hi};
}

}  // namespace suite
