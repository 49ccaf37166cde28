// `suite generate` on a package whose data a generator manifest declares
// (generators/generators.yaml): every case made by its rule in a confined run, answered by its
// solution, checked by the input validator, and moved into data/; a case whose rule, programs
// and files are unchanged since it was made is left alone.
#pragma once

#include <iosfwd>
#include <string>

namespace suite {

bool has_manifest(const std::string& dir);

struct generation_options {
    std::string bin;      // where the package's programs and generators are built
    std::string work;     // scratch folder
    std::string cache;    // the file recording each case's key (kept outside the package)
    int jobs = 1;
    bool check_deterministic = false;  // run every generator again, even for cases up to date
    bool (*stopped)() = nullptr;       // when it says so, no further case is started
};

struct generation_result {
    int made = 0, kept = 0, errors = 0, stray = 0;
    int not_reached = 0;  // cases not started because generation was stopped
};

// Brings data/ of the package at `dir` up to date, saying on `log` what it does; a case that
// fails is an error line and the others go on.
generation_result generate_data(const std::string& dir, const generation_options& o, std::ostream& log);

}  // namespace suite
