// The command of each language (see launch.hpp): the native program itself, or its interpreter
// with the program's file as an argument, given into the run's folder.
#include "suite/running/launch.hpp"

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <stdexcept>

#include "suite/package/language.hpp"
#include "suite/running/judging.hpp"
#include "support/files.hpp"

namespace suite {

namespace fs = std::filesystem;

namespace {

constexpr std::uint64_t mib = std::uint64_t{1} << 20;

std::string interpreter(const std::string& id) {
    const language& l = *find_language(id);
    if (std::string found = runner_of(l); !found.empty()) return found;
    throw std::runtime_error("`" + l.runner + "` not found in " + tool_path);
}

const language* language_of_program(const package& p, const std::string& name) {
    for (const auto& prog : p.programs)
        if (prog.name == name) return find_language(prog.language);
    return nullptr;
}

// A language's run arguments: {program} is what runs, {memory} the memory limit in MiB (an
// argument naming it is left out when there is none).
std::vector<std::string> run_args(const language& l, const std::string& program, const support::run_limits& lim) {
    std::vector<std::string> out;
    for (std::string a : l.run) {
        if (a == "{program}") a = program;
        if (const auto at = a.find("{memory}"); at != std::string::npos) {
            if (!lim.address_space_cap_bytes) continue;
            a.replace(at, 8, std::to_string(std::max<std::uint64_t>(*lim.address_space_cap_bytes / mib, 16)));
        }
        out.push_back(a);
    }
    return out;
}

// The folder `from` as `to` for a confined run, file by file as give() does, keeping the
// execute bits (its `run` may start the programs beside it).
void give_folder(const std::string& from, const std::string& to) {
    fs::create_directories(to);
    fs::permissions(to, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec | fs::perms::others_read |
                            fs::perms::others_exec);
    for (const auto& e : fs::directory_iterator(from)) {
        const std::string name = e.path().filename().string();
        if (e.is_directory()) give_folder(e.path().string(), to + "/" + name);
        else if (e.is_regular_file()) {
            const std::string given = give(e.path().string(), to, name);
            const auto exec = fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec;
            if ((e.status().permissions() & fs::perms::owner_exec) != fs::perms::none &&
                (fs::status(given).permissions() & fs::perms::others_exec) == fs::perms::none)
                fs::permissions(given, exec, fs::perm_options::add);
        }
    }
}

std::vector<std::string> java_options(support::run_limits& l) {
    std::vector<std::string> o{"-Xss64m", "-XX:VMThreadStackSize=1024", "-XX:CompilerThreadStackSize=2048",
                               "-XX:+UseSerialGC", "-XX:ActiveProcessorCount=1", "-XX:-UsePerfData",
                               "-XX:ReservedCodeCacheSize=64m", "-XX:CompressedClassSpaceSize=64m"};
    if (l.address_space_cap_bytes) {
        o.push_back("-Xmx" + std::to_string(std::max<std::uint64_t>(*l.address_space_cap_bytes / mib, 16)) + "m");
        l.address_space_extra_bytes = std::max(l.address_space_extra_bytes, 1024 * mib);
    }
    // One malloc arena: each further one reserves 64 MiB of address space.
    l.environment.push_back("MALLOC_ARENA_MAX=1");
    return o;
}

}  // namespace

std::string runner_language(const package& p, const std::string& name) {
    for (const auto& prog : p.programs)
        if (prog.name == name) {
            const language* l = find_language(prog.language);
            return l && (!l->runner.empty() || l->build == build_kind::scripts) ? l->id : "";
        }
    return "";
}

launch prepare_launch(const package& p, const std::string& bin, const std::string& name, const std::string& scratch,
                      const std::string& from_cwd, support::run_limits& l) {
    if (!l.confine) throw std::logic_error("prepare_launch: the run must be confined");
    const std::string id = runner_language(p, name), file = bin + "/" + name;
    const language* lang = language_of_program(p, name);
    launch out;
    if (id.empty()) {
        out.program = fs::absolute(file).string();
        if (lang) out.args = run_args(*lang, "", l);
    } else if (id == "python3") {
        // Python makes a script's name absolute, and the run's user may not reach the folders
        // above its own: the zip app is named relatively, through runpy.
        l.confine->read.push_back(give(file, scratch, name + ".pyz"));
        out = {interpreter(id),
               {"-E", "-s", "-B", "-c", "import runpy, sys; runpy.run_path(sys.argv.pop(1), run_name='__main__')",
                from_cwd + name + ".pyz"}};
    } else if (lang->runner == "java") {
        // The jar is in the working folder, named through /proc/self/cwd (see launch.hpp).
        std::string at = scratch;
        if (!from_cwd.empty()) {
            at = scratch + "/" + name + ".jvm";
            fs::create_directories(at);
            l.confine->cwd = at;
        }
        l.confine->read.push_back(give(file, at, name + ".jar"));
        out = {interpreter(id), java_options(l)};
        const std::string jar = "/proc/self/cwd/" + name + ".jar";
        if (id == "java") {
            out.args.insert(out.args.end(), {"-jar", jar});
        } else {
            // Another JVM language: its run-time jars, then the program's, and the main class.
            std::string cp;
            for (const auto& j : lang->classpath) cp += j + ":";
            out.args.insert(out.args.end(), {"-cp", cp + jar, support::read_file(file + ".main")});
        }
    } else if (id == "checktestdata") {
        // The program (a .ctd file, or a folder of them) in the run's folder, named relatively as
        // Python's zip app is; the validator's arguments follow `--`.
        const std::string at = scratch + "/" + name + ".ctd";
        if (fs::is_directory(file)) give_folder(file, at);
        else give(file, scratch, name + ".ctd");
        l.confine->read.push_back(at);
        out = {interpreter(id), {"--validator", from_cwd + name + ".ctd", "--"}};
    } else if (lang->build == build_kind::compile) {
        // One file under its runtime (C# under mono), named through /proc/self/cwd.
        l.confine->read.push_back(give(file, scratch, name + ".exe"));
        out = {interpreter(id), run_args(*lang, "/proc/self/cwd/" + from_cwd + name + ".exe", l)};
    } else if (lang->build == build_kind::copy) {
        // Started in its own folder, as a Java program is (node makes "/proc/self/cwd/../x"
        // "/proc/self/x").
        const std::string folder = scratch + "/" + name + ".d";
        give_folder(file, folder);
        l.confine->read.push_back(folder);
        if (!from_cwd.empty()) l.confine->cwd = folder;
        const std::string entry = support::read_file(file + ".main");
        out = {interpreter(id), run_args(*lang, "/proc/self/cwd/" + (from_cwd.empty() ? name + ".d/" : "") + entry, l)};
    } else {
        const std::string folder = scratch + "/" + name + ".d";
        give_folder(file, folder);
        l.confine->read.push_back(folder);
        auto command = script_command(folder + "/run");
        // An interpreter that is not there: the script itself is the program, whose start then
        // fails at once with the kernel's reason, as any program that cannot be executed does.
        if (command.empty() || access(command[0].c_str(), X_OK) != 0) out.program = fs::absolute(folder + "/run").string();
        else {
            out.program = command[0];
            out.args.assign(command.begin() + 1, command.end());
            // Some interpreters (Python) make a script's name absolute: through /proc/self/cwd,
            // whose target the kernel reaches without entering the folders above it.
            out.args.push_back("/proc/self/cwd/" + from_cwd + name + ".d/run");
        }
    }
    l.confine->program = out.program;
    return out;
}

bool is_built(const package& p, const std::string& bin, const std::string& name) {
    const std::string id = runner_language(p, name), file = bin + "/" + name;
    if (id.empty()) return access(file.c_str(), X_OK) == 0;
    if (id == "checktestdata") return fs::exists(file);
    const language* lang = find_language(id);
    if (lang->build == build_kind::copy || !lang->classpath.empty())
        return fs::exists(file) && fs::is_regular_file(file + ".main");
    return fs::is_regular_file(id == "scripts" ? file + "/run" : file);
}

std::vector<std::string> identity_files(const package& p, const std::string& bin, const std::string& name) {
    const std::string id = runner_language(p, name), file = bin + "/" + name;
    if (id.empty()) return {file};
    std::vector<std::string> out;
    if (id == "checktestdata" && fs::is_directory(file)) {
        for (const auto& e : fs::recursive_directory_iterator(file))
            if (e.is_regular_file()) out.push_back(e.path().string());
        std::sort(out.begin(), out.end());
        out.push_back(interpreter(id));
        return out;
    }
    const language* lang = find_language(id);
    if (lang->build == build_kind::copy || !lang->classpath.empty()) {
        if (fs::is_directory(file)) {
            for (const auto& e : fs::recursive_directory_iterator(file))
                if (e.is_regular_file()) out.push_back(e.path().string());
            std::sort(out.begin(), out.end());
        } else {
            out.push_back(file);
        }
        out.push_back(file + ".main");
        out.push_back(interpreter(id));
        for (const auto& j : lang->classpath) out.push_back(fs::canonical(j).string());
        if (const fs::path jvm = fs::path(out.back()).parent_path().parent_path() / "lib/server/libjvm.so";
            lang->runner == "java" && fs::is_regular_file(jvm))
            out.push_back(jvm.string());
        return out;
    }
    if (id == "scripts") {
        for (const auto& e : fs::recursive_directory_iterator(file))
            if (e.is_regular_file()) out.push_back(e.path().string());
        std::sort(out.begin(), out.end());
        const auto command = script_command(file + "/run");
        if (!command.empty() && fs::is_regular_file(command[0])) out.push_back(fs::canonical(command[0]).string());
        return out;
    }
    out = {file, interpreter(id)};
    // The launcher of a JVM is small; the machine is its library.
    const fs::path jvm = fs::path(out[1]).parent_path().parent_path() / "lib/server/libjvm.so";
    if (id == "java" && fs::is_regular_file(jvm)) out.push_back(jvm.string());
    return out;
}

}  // namespace suite
