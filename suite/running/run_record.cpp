// The one JSON form of a run record and of the settings it ran under: report.json's runs, the
// run store's keys and results, and the Slurm batches and workers' hand-back all write and read
// them here. Linear in the record's text.
#include <cmath>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "suite/running/host.hpp"
#include "suite/running/judging.hpp"
#include "support/verdict.hpp"

namespace suite {

using nlohmann::json;
using support::parse_verdict;

double rounded(double v) { return std::round(v * 1e4) / 1e4; }

json limits_json(const run_settings& s) {
    return {{"time_limit_s", s.time_limit_s},
            {"tle_cap_factor", s.tle_cap_factor},
            {"memory_limit_bytes", s.memory_limit_bytes},
            {"address_space_extra_bytes", s.address_space_extra_bytes},
            {"output_limit_bytes", s.output_limit_bytes},
            {"output_limit_stops", s.output_limit_stops}};
}

json settings_json(const run_settings& s) {
    namespace fs = std::filesystem;
    json j = limits_json(s);
    j["bin"] = fs::absolute(s.bin).string();
    j["keep"] = s.keep.empty() ? "" : fs::absolute(s.keep).string();
    return j;
}

run_settings settings_from(const json& j, const std::string& work) {
    run_settings s;
    s.bin = j.at("bin").get<std::string>();
    s.work = work;
    s.keep = j.at("keep").get<std::string>();
    j.at("time_limit_s").get_to(s.time_limit_s);
    j.at("tle_cap_factor").get_to(s.tle_cap_factor);
    j.at("memory_limit_bytes").get_to(s.memory_limit_bytes);
    j.at("address_space_extra_bytes").get_to(s.address_space_extra_bytes);
    j.at("output_limit_bytes").get_to(s.output_limit_bytes);
    j.at("output_limit_stops").get_to(s.output_limit_stops);
    return s;
}

json run_json(const run_record& r) {
    json j = {{"task", r.task},         {"solution", r.solution},     {"test", r.test},
            {"verdict", name(r.v)},   {"cpu", rounded(r.cpu)},      {"wall", rounded(r.wall)},
            {"memory_kib", r.memory_kib}, {"size", rounded(r.size)}, {"near_limit", r.near_limit},
            {"capped", r.capped},     {"wall_capped", r.wall_capped}, {"status", r.status},
            {"message", r.message},   {"reused", r.reused},           {"host", host_json(r.host)},
            {"differs", r.differs}};
    if (r.score) j[r.multiplier ? "score_multiplier" : "score"] = *r.score;
    if (!r.alone.empty()) {
        j["alone"] = json::array();
        for (double t : r.alone) j["alone"].push_back(rounded(t));
    }
    return j;
}

run_record run_from(const json& j) {
    run_record r;
    // Who and where: absent in the run store, whose key says it.
    r.task = j.value("task", "");
    r.solution = j.value("solution", "");
    r.test = j.value("test", "");
    const auto v = parse_verdict(j.at("verdict").get<std::string>());
    if (!v) throw std::runtime_error("unknown verdict " + j.at("verdict").dump());
    r.v = *v;
    j.at("cpu").get_to(r.cpu);
    j.at("wall").get_to(r.wall);
    j.at("memory_kib").get_to(r.memory_kib);
    r.size = j.value("size", 0.0);
    j.at("capped").get_to(r.capped);
    j.at("wall_capped").get_to(r.wall_capped);
    j.at("status").get_to(r.status);
    j.at("message").get_to(r.message);
    r.reused = j.value("reused", false);  // absent in records written before the run store
    r.near_limit = j.value("near_limit", false);
    r.host = host_from(j.value("host", json()));  // absent in records written before host records
    r.differs = j.value("differs", false);
    if (j.contains("alone")) r.alone = j.at("alone").get<std::vector<double>>();
    for (const char* key : {"score", "score_multiplier"})
        if (j.contains(key)) {
            r.score = j.at(key).get<double>();
            r.multiplier = key == std::string("score_multiplier");
        }
    return r;
}

}  // namespace suite
