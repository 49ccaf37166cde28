// The host that measured a run: node name, CPU model, kernel and a short calibration figure, so
// that times from different machines are never compared unknowingly. this_host() costs one
// calibration loop (about 20 ms) per process; the rest reads /proc and uname once.
#pragma once

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace suite {

struct host_info {
    std::string node;         // the node's name
    std::string cpu;          // the CPU model, as /proc/cpuinfo names it
    std::string kernel;       // uname's release
    double calibration = 0;   // millions of steps of a fixed integer loop per CPU second; 0: unknown

    bool known() const { return !cpu.empty(); }
};

// Runs whose hosts share a class have comparable times: the same CPU model under the same kernel.
// The node name is not part of it (identical nodes are interchangeable); the calibration figure
// is only shown, being too noisy to split classes on. Empty for a host not on record.
std::string host_class(const host_info& h);

const host_info& this_host();  // measured once per process

nlohmann::json host_json(const host_info& h);
host_info host_from(const nlohmann::json& j);  // an absent or malformed record gives an unknown host

// Which stored results may decide a run's timing: those measured on a host of the class that
// will run it. A local run's class is this host's; a Slurm run's are the classes its nodes were
// seen to have in earlier runs (kept in the store, per partition), none before the first. With
// `any`, every host's results are taken.
class host_filter {
public:
    static host_filter local(bool any);
    static host_filter cluster(bool any, const std::string& store_dir, const std::string& partition);
    bool accepts(const host_info& h) const;
    // Slurm: adds the classes of the nodes that made this run's results, for the next run.
    void remember(const std::vector<const host_info*>& seen) const;

private:
    bool any_ = false;
    std::vector<std::string> classes_;
    std::string file_;  // the partition's classes; empty for a local run
};

// One line on where `runs`'s hosts are: "CPU, Linux K on node1, node2 (calibration 812-830)",
// one such part per class, joined by "; ".
std::string hosts_text(const std::vector<const host_info*>& hosts);

// The distinct classes among `hosts`, in first-seen order; an unknown host counts as its own class.
std::vector<std::string> distinct_classes(const std::vector<const host_info*>& hosts);

}  // namespace suite
