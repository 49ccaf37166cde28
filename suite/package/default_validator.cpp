// Which exported packages use the default output validator, and its copy into a package's bin
// folder. The validator itself is toolkit/default_output_validator.cpp, built beside the suite.
#include "suite/package/default_validator.hpp"

#include <sys/stat.h>

#include <filesystem>
#include <stdexcept>
#include <system_error>
#include <vector>

#include "support/files.hpp"

namespace suite {

namespace fs = std::filesystem;

bool uses_default_output_validator(const std::string& dir, const yaml::node& problem, const format_traits& f,
                                   bool interactive) {
    const fs::path folder = fs::path(dir) / f.output_validator_folder;
    if (interactive) {
        if (!fs::exists(folder))
            throw std::runtime_error(dir + "/problem.yaml: an interactive package needs its judge in " + f.output_validator_folder +
                                     "/; the default output validator cannot hold a dialogue");
        return false;
    }
    if (f.output_validator_folder_is_program) return !fs::exists(folder);
    // Legacy: `validation: default` (or no key) means the default even beside a folder of validators.
    const yaml::node* validation = problem.find("validation");
    const std::vector<std::string> words = validation ? split_words(validation->text) : std::vector<std::string>{};
    return words.empty() || words.front() == "default";
}

program_source default_output_validator() {
    std::error_code error;
    const fs::path self = fs::read_symlink("/proc/self/exe", error);
    const std::string name = "default_output_validator";
    return {name, (self.parent_path() / name).string(), "prebuilt"};
}

void copy_prebuilt(const std::string& source, const std::string& exe) {
    if (!fs::is_regular_file(source))
        throw std::runtime_error(source + ": missing; the suite's build of it is needed (build its target)");
    const std::string bytes = support::read_file(source);
    if (fs::exists(exe) && support::read_file(exe) == bytes) return;
    support::replace_file(exe, bytes);
    if (chmod(exe.c_str(), 0755) != 0) throw std::runtime_error(exe + ": cannot make it executable");
}

}  // namespace suite
