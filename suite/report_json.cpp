// The JSON report of every run and the tab-separated run table. Linear in the number of runs.
#include <cstdio>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "suite/report.hpp"

namespace suite {

// Writes run results in two forms, a JSON report assembled as text and a tab-separated table with
// one line per run, and reads the table back. write_runs and read_runs are tied together by column
// position: thirteen columns, with wall_capped last, so a column moved in one must move in the
// other. Strings enter the JSON through q, which adds the quotes around json_escape's result.
// Status and message enter the table through clean.
std::string json_escape(const std::string& s) {
    std::string out;
    // The unsigned type matters: where char is signed, bytes from 0x80 up would be negative and
    // fall into the control-character branch.
    for (unsigned char c : s) {
        if (c == '"' || c == '\\') out += '\\', out += static_cast<char>(c);
        else if (c == '\n') out += "\\n";
        else if (c == '\t') out += "\\t";
        else if (c < 0x20) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\u%04x", c);
            out += buf;
        } else out += static_cast<char>(c);
    }
    return out;
}

namespace {

// Four decimals are kept, so a time read back from the table may differ slightly from the measured
// one: 0.12346 becomes 0.1235.
std::string num(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.4f", v);
    return buf;
}

std::string q(const std::string& s) { return "\"" + json_escape(s) + "\""; }

// A tab inside a message would shift the columns after it and a newline would start a new row. The
// replacement is not undone on reading.
std::string clean(std::string s) {
    for (char& c : s)
        if (c == '\t' || c == '\n' || c == '\r') c = ' ';
    return s;
}

}  // namespace

void write_json(const std::string& path, const std::vector<task_report>& tasks) {
    std::ofstream out(path);
    out << "{\n  \"tasks\": [";
    for (std::size_t ti = 0; ti < tasks.size(); ++ti) {
        const task_report& t = tasks[ti];
        // The comma goes before each element but the first, so no list ends in a comma and an
        // empty one closes directly. The inner lists work the same way.
        out << (ti ? "," : "") << "\n    {\"task\": " << q(t.p->task) << ", \"time_limit\": " << num(t.settings.time_limit)
            << ", \"cpu_cap\": " << num(t.settings.cpu_cap()) << ", \"wall_cap\": " << num(t.settings.wall_cap())
            << ", \"memory_mib\": " << num(static_cast<double>(t.settings.memory_bytes >> 20))
            << ",\n     \"expectations\": [";
        for (std::size_t i = 0; i < t.expectations.size(); ++i) {
            const auto& e = t.expectations[i];
            out << (i ? "," : "") << "\n       {\"solution\": " << q(e.solution) << ", \"met\": " << (e.met ? "true" : "false")
                << ", \"problems\": [";
            for (std::size_t k = 0; k < e.problems.size(); ++k) out << (k ? ", " : "") << q(e.problems[k]);
            out << "]}";
        }
        out << "],\n     \"runs\": [";
        for (std::size_t i = 0; i < t.runs.size(); ++i) {
            const run_record& r = t.runs[i];
            out << (i ? "," : "") << "\n       {\"solution\": " << q(r.solution) << ", \"test\": " << q(r.test)
                << ", \"verdict\": " << q(name(r.v)) << ", \"cpu\": " << num(r.cpu) << ", \"wall\": " << num(r.wall)
                << ", \"memory_kib\": " << r.memory_kib << ", \"size\": " << num(r.size)
                << ", \"near_limit\": " << (r.near_limit ? "true" : "false") << ", \"capped\": " << (r.capped ? "true" : "false")
                << ", \"reused\": " << (r.reused ? "true" : "false")
                << ", \"status\": " << q(r.status) << ", \"message\": " << q(r.message) << "}";
        }
        out << "]}";
    }
    out << "\n  ]\n}\n";
    if (!out) throw std::runtime_error("cannot write " + path);
}

void write_runs(const std::string& path, const std::vector<run_record>& runs) {
    std::ofstream out(path);
    // Flags are printed as 1 or 0, the stream's default for bool, and read_runs compares them with
    // "1".
    for (const auto& r : runs)
        out << r.task << '\t' << r.solution << '\t' << r.test << '\t' << name(r.v) << '\t' << num(r.cpu) << '\t'
            << num(r.wall) << '\t' << r.memory_kib << '\t' << num(r.size) << '\t' << r.near_limit << '\t' << r.capped
            << '\t' << clean(r.status) << '\t' << clean(r.message) << '\t' << r.wall_capped << '\n';
    if (!out) throw std::runtime_error("cannot write " + path);
}

std::vector<run_record> read_runs(const std::string& path) {
    std::ifstream in(path);
    if (!in) throw std::runtime_error(path + ": no measured runs (run `suite run` first)");
    std::vector<run_record> runs;
    for (std::string line; std::getline(in, line);) {
        std::vector<std::string> f;
        std::istringstream s(line);
        // An empty field between two tabs is kept, so an empty status still holds its place.
        for (std::string x; std::getline(s, x, '\t');) f.push_back(x);
        while (f.size() < 13) f.emplace_back();
        run_record r;
        r.task = f[0], r.solution = f[1], r.test = f[2];
        // A verdict name that is not recognised is read as JE.
        r.v = parse_verdict(f[3]).value_or(verdict::JE);
        // std::stod and std::stol throw on text that does not start with a number, which ends the
        // whole read.
        r.cpu = std::stod(f[4]), r.wall = std::stod(f[5]);
        r.memory_kib = std::stol(f[6]);
        r.size = std::stod(f[7]);
        r.near_limit = f[8] == "1", r.capped = f[9] == "1";
        r.status = f[10], r.message = f[11];
        // A row that lacks this column reads as not stopped at the wall-clock cap.
        r.wall_capped = f[12] == "1";
        runs.push_back(r);
    }
    return runs;
}

}  // namespace suite
