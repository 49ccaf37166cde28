// `suite new NAME [--dir DIR]`: a new problem in the open format (2025-09) at DIR/NAME, from which
// `suite run` passes at once: problem.yaml, a statement with the limits and sample markers, an
// input validator on the toolkit's strict reader (a copy beside it: the package builds alone), a
// generator, its manifest, an accepted submission, submissions.yaml and the data already made.
#include <sys/random.h>

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <stdexcept>
#include <string>
#include <system_error>

#include "suite/cli/commands.hpp"
#include "suite/cli/skeleton.hpp"
#include "support/files.hpp"

namespace suite {

namespace fs = std::filesystem;

namespace {

// A random (version 4) uuid, as the format asks of every problem.
std::string new_uuid() {
    unsigned char b[16];
    if (getrandom(b, sizeof b, 0) != static_cast<ssize_t>(sizeof b)) throw std::runtime_error("no random bytes for the uuid");
    b[6] = static_cast<unsigned char>((b[6] & 0x0f) | 0x40);
    b[8] = static_cast<unsigned char>((b[8] & 0x3f) | 0x80);
    std::string out;
    for (int i = 0; i < 16; ++i) {
        char hex[3];
        std::snprintf(hex, sizeof hex, "%02x", b[i]);
        out += hex;
        if (i == 3 || i == 5 || i == 7 || i == 9) out += '-';
    }
    return out;
}

std::string replaced(std::string text, const std::string& from, const std::string& to) {
    for (std::size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size()) text.replace(at, from.size(), to);
    return text;
}

// The format's rule for a package folder's name.
bool is_problem_name(const std::string& name) {
    if (name.empty() || name.size() > 100) return false;
    for (const char c : name)
        if (!std::islower(static_cast<unsigned char>(c)) && !std::isdigit(static_cast<unsigned char>(c))) return false;
    return true;
}

}  // namespace

int cmd_new(const options& o) {
    const std::string& name = o.new_name;
    if (!is_problem_name(name)) {
        std::cerr << "suite new: `" << name << "`: a problem's name is lower-case letters and digits (it names its folder)\n";
        return 2;
    }
    const fs::path dest = fs::path(o.new_dir) / name;
    if (fs::exists(dest) || fs::is_symlink(dest)) {
        std::cerr << "suite new: " << dest.string() << ": exists; not overwriting it\n";
        return 1;
    }
    std::string title = name;
    title[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(title[0])));
    // Written beside the destination and renamed into place: a failure leaves no half problem.
    const fs::path partial = fs::path(o.new_dir) / ("." + name + ".new");
    std::error_code ec;
    try {
        const std::string uuid = new_uuid();
        fs::remove_all(partial);
        for (const auto& f : skeleton_files()) {
            const fs::path file = partial / f.path;
            fs::create_directories(file.parent_path());
            support::write_file(file.string(), replaced(replaced(f.text, "@TITLE@", title), "@UUID@", uuid));
        }
        fs::rename(partial, dest);
    } catch (const std::exception& e) {
        fs::remove_all(partial, ec);
        std::cerr << "suite new: " << dest.string() << ": " << e.what() << "\n";
        return 1;
    }
    const std::string where = fs::absolute(dest).lexically_normal().string();
    std::cout << "suite new: " << where << ": a problem in the open format (2025-09) with its data made\n"
              << "  statement/problem.en.md   the statement (`<!-- limits -->` and `<!-- sample 1 -->` mark where they go)\n"
              << "  input_validators/validator/validator.cpp   the input's bounds, on strict_input.hpp beside it\n"
              << "  generators/gen.cpp, generators/generators.yaml   the test data and the commands that make it\n"
              << "  submissions/accepted/solution.cpp, submissions/submissions.yaml   the solutions and their verdicts\n"
              << "next: suite run " << where << "\n";
    return 0;
}

}  // namespace suite
