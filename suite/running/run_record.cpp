// The one JSON form of a run record: report.json's runs, the run store's results and the Slurm
// workers' hand-back all write and read it here. Linear in the record's text.
#include <cmath>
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
