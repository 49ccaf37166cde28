// Host identity from /proc/cpuinfo and uname, and a calibration loop timed on the process's CPU
// clock (not the wall clock: a loaded machine then reads about as fast as an idle one).
#include "suite/running/host.hpp"

#include <sys/utsname.h>
#include <time.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <map>
#include <set>

namespace suite {

namespace {

// Identifies the machine that makes the runs and decides whether runs from other machines are
// comparable. this_host measures the current machine, and host_json and host_from carry that
// record to and from JSON. host_class reduces a record to CPU model and kernel, the key by which
// host_filter accepts hosts and by which hosts_text groups them. For a cluster, the filter loads
// its accepted classes from a file, and remember adds newly seen ones to it.
std::string cpu_model() {
    std::ifstream in("/proc/cpuinfo");
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("model name", 0) != 0) continue;
        const auto colon = line.find(':');
        if (colon == std::string::npos) break;
        std::string m = line.substr(colon + 1);
        m.erase(0, m.find_first_not_of(" \t"));
        return m;
    }
    return "unknown CPU";
}

double cpu_seconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// A dependent chain of multiplies and shifts: no memory traffic, nothing the compiler can fold.
// The best of three rounds drops a round that an interrupt or a neighbour slowed down.
double calibrate() {
    constexpr std::uint64_t steps = 4'000'000;
    double best = 0;
    for (int round = 0; round < 3; ++round) {
        // Reading the start value through a volatile hides it from the compiler, and storing x
        // back after the loop makes the result used, so the loop cannot be dropped.
        volatile std::uint64_t seed = 88172645463325252ULL;
        std::uint64_t x = seed;
        const double start = cpu_seconds();
        for (std::uint64_t i = 0; i < steps; ++i) x = (x ^ (x >> 7)) * 0x9E3779B97F4A7C15ULL + i;
        const double took = cpu_seconds() - start;
        seed = x;
        // The figure is millions of steps per second: 4,000,000 steps in 0.01 s give 400. A round
        // with no measurable time is skipped, which avoids a division by zero.
        if (took > 0) best = std::max(best, static_cast<double>(steps) / took / 1e6);
    }
    // Cuts to one decimal without rounding: 399.87 becomes 399.8.
    return static_cast<double>(static_cast<long>(best * 10)) / 10;
}

host_info measure() {
    host_info h;
    utsname u{};
    if (uname(&u) == 0) {
        h.node = u.nodename;
        h.kernel = u.release;
    }
    h.cpu = cpu_model();
    h.calibration = calibrate();
    return h;
}

}  // namespace

std::string host_class(const host_info& h) { return h.known() ? h.cpu + ", Linux " + h.kernel : ""; }

const host_info& this_host() {
    // Measured on the first call and kept for the life of the process, so the calibration loop
    // runs once and later callers see the same figure.
    static const host_info h = measure();
    return h;
}

nlohmann::json host_json(const host_info& h) {
    return {{"node", h.node}, {"cpu", h.cpu}, {"kernel", h.kernel}, {"calibration", h.calibration}};
}

host_info host_from(const nlohmann::json& j) {
    host_info h;
    if (!j.is_object()) return h;
    try {
        h.node = j.value("node", "");
        h.cpu = j.value("cpu", "");
        h.kernel = j.value("kernel", "");
        h.calibration = j.value("calibration", 0.0);
    } catch (const nlohmann::json::exception&) {
        // value() throws when a key holds the wrong type. The fields read so far are dropped too,
        // so a caller gets a full record or an empty one.
        return {};
    }
    return h;
}

std::vector<std::string> distinct_classes(const std::vector<const host_info*>& hosts) {
    std::vector<std::string> out;
    for (const host_info* h : hosts) {
        // hosts_text looks its groups up by this same placeholder, so the two strings must stay
        // equal.
        const std::string c = h->known() ? host_class(*h) : "host not on record";
        if (std::find(out.begin(), out.end(), c) == out.end()) out.push_back(c);
    }
    return out;
}

}  // namespace suite

namespace suite {

host_filter host_filter::local(bool any) {
    host_filter f;
    f.any_ = any;
    f.classes_ = {host_class(this_host())};
    return f;
}

host_filter host_filter::cluster(bool any, const std::string& store_dir, const std::string& partition) {
    host_filter f;
    f.any_ = any;
    std::string name = partition.empty() ? "default" : partition;
    // Replacing other characters keeps the partition a single file name: "gpu/a" becomes "gpu_a".
    // The cast matters because isalnum is undefined for negative char values.
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '_') c = '_';
    f.file_ = store_dir + "/hosts-slurm-" + name + ".json";
    std::ifstream in(f.file_);
    // With exceptions off, a missing or malformed file yields a discarded value, which is not an
    // array. The list then stays empty and only any_ lets a host through.
    const auto j = nlohmann::json::parse(in, nullptr, false);
    if (j.is_array())
        for (const auto& c : j)
            if (c.is_string()) f.classes_.push_back(c.get<std::string>());
    return f;
}

bool host_filter::accepts(const host_info& h) const {
    if (any_) return true;
    // Needed before the lookup: an unknown host has an empty class, which would match the empty
    // entry that local() stores when this host is unknown itself.
    if (!h.known()) return false;
    return std::find(classes_.begin(), classes_.end(), host_class(h)) != classes_.end();
}

void host_filter::remember(const std::vector<const host_info*>& seen) const {
    // A filter from local() has no file, so nothing is written for it.
    if (file_.empty()) return;
    auto all = classes_;
    for (const host_info* h : seen)
        if (h->known() && std::find(all.begin(), all.end(), host_class(*h)) == all.end()) all.push_back(host_class(*h));
    if (all == classes_) return;
    // A lost update between two concurrent runs costs only a rerun: the file is a hint.
    std::ofstream(file_) << nlohmann::json(all).dump(1) << "\n";
}

}  // namespace suite

namespace suite {

std::string hosts_text(const std::vector<const host_info*>& hosts) {
    struct seen {
        std::set<std::string> nodes;
        double low = 0, high = 0;
    };
    std::vector<std::string> order = distinct_classes(hosts);
    std::map<std::string, seen> by;
    for (const host_info* h : hosts) {
        seen& s = by[h->known() ? host_class(*h) : "host not on record"];
        if (!h->node.empty()) s.nodes.insert(h->node);
        if (h->calibration > 0) {
            // A low of 0 means no figure yet, so the first one is taken as it is; min alone would
            // keep 0.
            s.low = s.low == 0 ? h->calibration : std::min(s.low, h->calibration);
            s.high = std::max(s.high, h->calibration);
        }
    }
    std::string out;
    for (const auto& c : order) {
        const seen& s = by[c];
        out += (out.empty() ? "" : "; ") + c;
        std::string nodes;
        for (const auto& n : s.nodes) nodes += (nodes.empty() ? "" : ", ") + n;
        if (!nodes.empty()) out += " on " + nodes;
        if (s.high > 0) {
            char buf[64];
            // Figures of 410 and 432 print as "410-432". When both are equal the shorter format
            // reads one argument, and printf ignores the extra one.
            std::snprintf(buf, sizeof buf, s.low == s.high ? " (calibration %.0f)" : " (calibration %.0f-%.0f)", s.low, s.high);
            out += buf;
        }
    }
    return out;
}

}  // namespace suite
