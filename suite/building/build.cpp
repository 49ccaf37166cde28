// The build of each language: the table's compile command for compiled ones, a zip app for
// Python, a jar for Java, a checked copy for interpreted ones, a copy of the folder (and its own
// `build` script, confined) for "scripts"; the build cache (a stamp of command and sources).
#include "suite/building/build.hpp"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <thread>
#include <utility>
#include <vector>

#include "suite/building/scratch.hpp"
#include "suite/package/constants.hpp"
#include "suite/package/default_validator.hpp"
#include "suite/package/language.hpp"
#include "support/files.hpp"
#include "support/format.hpp"
#include "support/process.hpp"
#include "support/threads.hpp"

namespace suite {

namespace fs = std::filesystem;
using support::process_outcome;
using support::read_file;

std::string tool_version(const std::string& id) {
    static std::mutex lock;
    static std::map<std::string, std::string> known;
    const std::lock_guard<std::mutex> g(lock);
    if (const auto it = known.find(id); it != known.end()) return it->second;
    std::string line;
    const language* l = find_language(id);
    std::optional<std::string> tool;
    if (l) tool = l->tool.empty() ? std::optional<std::string>(runner_of(*l)) : find_tool(tool_name(*l));
    if (tool && !tool->empty() && !l->version_args.empty()) {
        support::run_options opt;
        opt.args = l->version_args;
        opt.wall_limit = 30;
        const process_outcome r = support::run(*tool, "", opt);
        line = r.out.empty() ? r.err : r.out;
        line = support::printable(line.substr(0, line.find('\n')));
        // "4.13.1", "v20.20.2": named by the tool, whose name the line lacks.
        auto lower = [](std::string t) {
            std::transform(t.begin(), t.end(), t.begin(), [](unsigned char c) { return std::tolower(c); });
            return t;
        };
        std::string name = fs::path(*tool).filename().string();
        const std::string bare = name.substr(0, name.find_last_not_of("0123456789.-") + 1);
        if (!line.empty() && lower(line).find(lower(bare)) == std::string::npos && lower(line).find(id) == std::string::npos)
            line = name + " " + line;
    }
    return known[id] = line;
}

namespace {

// The Java class a program starts from: its entry file's stem, in the file's package.
std::string java_main_class(const std::string& entry) {
    const std::string text = read_file(entry);
    std::string cls = fs::path(entry).stem().string();
    const auto at = text.find("package ");
    if (at != std::string::npos && (at == 0 || text[at - 1] == '\n')) {
        const auto end = text.find(';', at);
        if (end != std::string::npos) {
            std::string pkg = text.substr(at + 8, end - at - 8);
            pkg.erase(std::remove_if(pkg.begin(), pkg.end(), [](char c) { return c == ' ' || c == '\t'; }), pkg.end());
            if (!pkg.empty()) cls = pkg + "." + cls;
        }
    }
    return cls;
}


// The build's key: the language, the tool, and every file of the source with its name.
std::string build_key(const program_source& ps, const std::string& tool) {
    std::string key = ps.language + '\n' + tool;
    if (!fs::is_directory(ps.source)) return key + '\n' + read_file(ps.source);
    std::vector<fs::path> files;
    for (const auto& e : fs::recursive_directory_iterator(ps.source))
        if (e.is_regular_file()) files.push_back(e.path());
    std::sort(files.begin(), files.end());
    for (const auto& f : files) key += '\n' + f.lexically_relative(ps.source).string() + '\n' + read_file(f);
    return key;
}

// A build's own limits: the format's defaults for compilation (60 s, 2 GiB), no file it writes
// past 1 GiB, and as many tasks as a parallel compiler needs.
support::run_limits build_limits() {
    support::run_limits lim;
    lim.cpu_limit_s = 60;
    lim.wall_limit_s = 120;
    lim.memory_limit_bytes = std::uint64_t{2048} << 20;
    lim.file_bytes = std::uint64_t{1} << 30;
    lim.no_new_processes = false;
    lim.max_tasks = 1024;
    return lim;
}

// `arg` with the folder `from` replaced by `to`, at its front or after an option's letters
// (`-out:DIR/x.exe`, `-oDIR/x`); nullopt when it does not name a path in `from`.
std::optional<std::string> moved(const std::string& arg, const std::string& from, const std::string& to) {
    const std::size_t at = arg.find(from);
    if (at == std::string::npos || (at > 0 && arg[0] != '-')) return std::nullopt;
    const std::size_t end = at + from.size();
    if (end != arg.size() && arg[end] != '/') return std::nullopt;
    return arg.substr(0, at) + to + arg.substr(end);
}

// The path an argument names: itself, or what follows an option's letters (`-out:`, `-o`).
std::string named_path(const std::string& arg) {
    const std::size_t slash = arg.find('/');
    return arg[0] == '-' && slash != std::string::npos ? arg.substr(slash) : arg;
}

// A build step confined as any run: in a folder of its own under the bin folder, the program's
// sources copied in read-only as `src` (links copied as links, which its user cannot follow out),
// what it reads of the bin folder (a staging folder) copied into `out`, the only folder it may
// write besides its `tmp`; what it leaves in `out` then replaces those names in the bin folder.
// Its arguments name all of them from the build's folder.
void confined_step(const program_source& ps, const std::string& tool, const std::vector<std::string>& args,
                   support::run_limits lim, std::string& log, process_outcome& r) {
    // The bin folder: where the program (`<bin>/<name>`) or its staging (`<bin>/<name>.<what>`) is named.
    const std::string exe_dir = [&] {
        for (const auto& arg : args) {
            if (moved(arg, ps.source, "")) continue;
            const std::string a = named_path(arg);
            const auto at = a.rfind("/" + ps.name);
            const std::size_t end = at == std::string::npos ? 0 : at + 1 + ps.name.size();
            if (at != std::string::npos && (end == a.size() || a[end] == '.')) return a.substr(0, at);
        }
        return std::string();
    }();
    const scratch_guard own{make_scratch(exe_dir.empty() ? fs::temp_directory_path().string() : exe_dir, ".build-" + ps.name)};
    const std::string src = own.dir + "/src", out = own.dir + "/out", tmp = own.dir + "/tmp";
    fs::create_directories(out);
    fs::create_directories(tmp);
    const bool folder = fs::is_directory(ps.source);
    // Through /proc/self/cwd, whose target the kernel reaches without entering the folders above.
    const std::string here = "/proc/self/cwd/";
    const std::string src_name = here + (folder ? "src" : "src/" + fs::path(ps.source).filename().string());
    fs::create_directories(src);
    if (folder) fs::copy(ps.source, src, fs::copy_options::recursive | fs::copy_options::copy_symlinks);
    else fs::copy(ps.source, src + "/" + fs::path(ps.source).filename().string(), fs::copy_options::copy_symlinks);
    for (const auto& e : fs::recursive_directory_iterator(src)) {
        if (e.is_symlink()) continue;
        const auto read = fs::perms::others_read | fs::perms::group_read;
        fs::permissions(e.path(), e.is_directory() ? read | fs::perms::others_exec | fs::perms::group_exec : read,
                        fs::perm_options::add);
    }
    std::vector<std::string> rel;
    std::vector<std::string> outputs;  // names under the bin folder that it reads or writes
    for (const auto& a : args) {
        if (auto m = moved(a, ps.source, src_name)) rel.push_back(*m);
        else if (auto b = exe_dir.empty() ? std::nullopt : moved(a, exe_dir, here + "out")) {
            rel.push_back(*b);
            const std::string name = fs::path(named_path(a)).lexically_relative(exe_dir).begin()->string();
            if (std::find(outputs.begin(), outputs.end(), name) == outputs.end()) outputs.push_back(name);
        } else rel.push_back(a);
    }
    for (const auto& name : outputs)
        if (fs::exists(exe_dir + "/" + name))
            fs::copy(exe_dir + "/" + name, out + "/" + name, fs::copy_options::recursive | fs::copy_options::copy_symlinks);
    std::string program = fs::canonical(tool).string();
    std::vector<std::string> read{src, fs::path(program).parent_path().string()};
    if (const language* l = find_language(ps.language))
        for (const auto& r : l->reads)
            if (fs::exists(r)) read.push_back(r);
    // A tool that is a script (kotlinc, scalac) starts under its interpreter, named here: a
    // confined run is started from a close-on-exec descriptor, which a script's kernel-run
    // interpreter could not open.
    if (const std::vector<std::string> command = script_command(program); !command.empty()) {
        rel.insert(rel.begin(), program);
        rel.insert(rel.begin(), command.begin() + 1, command.end());
        program = fs::canonical(command.front()).string();
        read.push_back(fs::path(program).parent_path().string());
    }
    lim.confine = support::confinement{};
    lim.confine->program = program;
    lim.confine->read = read;
    lim.confine->write = {tmp, out};  // HOME and TMPDIR are the first
    lim.confine->cwd = own.dir;
    // Named through /proc/self/cwd: the build's user may not enter the folders above its own.
    for (const char* v : {"HOME", "TMPDIR"}) lim.environment.push_back(std::string(v) + "=/proc/self/cwd/tmp");
    r = support::run_limited(program, rel, "/dev/null", "/dev/null", lim);
    log += r.err;
    if (!r.exited(0)) return;
    // What it made comes back to the suite's user: no later run's user may change the program.
    for (const auto& e : fs::recursive_directory_iterator(out))
        if (lchown(e.path().c_str(), geteuid(), getegid()) != 0) throw std::runtime_error(e.path().string() + ": cannot take it back");
    for (const auto& name : outputs) {
        const fs::file_status made = fs::symlink_status(out + "/" + name);
        // A link it made would lead the suite's user to a file the build could not read.
        if (fs::is_symlink(made)) throw std::runtime_error("building " + ps.source + " left a symbolic link as " + name);
        fs::remove_all(exe_dir + "/" + name);
        if (fs::exists(made)) fs::rename(out + "/" + name, exe_dir + "/" + name);
    }
}

void build_step(const program_source& ps, const std::string& tool, const std::vector<std::string>& args,
                const support::run_limits& lim, std::string& log) {
    process_outcome r;
    if (lim.confine) {
        r = support::run_limited(tool, args, "/dev/null", "/dev/null", lim);
        log += r.err;
    } else {
        confined_step(ps, tool, args, lim, log, r);
    }
    if (!r.exited(0)) throw std::runtime_error("building " + ps.source + " failed (" + r.describe() + "):\n" + r.err);
}

void build_python(const program_source& ps, const std::string& tool, const std::string& exe, std::string& log) {
    const std::string staging = exe + ".files";
    fs::remove_all(staging);
    fs::create_directories(staging);
    std::string entry = ps.source;
    if (fs::is_directory(ps.source)) {
        fs::copy(ps.source, staging, fs::copy_options::recursive);
        entry = python_entry(ps.source);
    } else {
        fs::copy_file(ps.source, staging + "/" + fs::path(ps.source).filename().string());
    }
    // The entry runs as __main__, so that its `if __name__ == "__main__"` holds; under a name of
    // its own, since a frozen module of the standard library (`stat`, `os`) is found before the
    // zip's file of that name.
    if (fs::path(entry).filename() != "__main__.py") {
        fs::copy_file(entry, staging + "/__suite_entry__.py", fs::copy_options::overwrite_existing);
        support::write_file(staging + "/__main__.py",
                            "import runpy\nrunpy.run_module(\"__suite_entry__\", run_name=\"__main__\", alter_sys=True)\n");
    }
    build_step(ps, tool, {"-m", "zipapp", staging, "-o", exe}, build_limits(), log);
    fs::remove_all(staging);
}

void build_java(const program_source& ps, const std::string& tool, const std::string& exe, std::string& log) {
    const std::string classes = exe + ".classes";
    fs::remove_all(classes);
    fs::create_directories(classes);
    std::vector<std::string> args{"-encoding", "UTF-8", "-d", classes};
    for (const auto& f : sources_of(ps.source, *find_language("java"))) args.push_back(f);
    build_step(ps, tool, args, build_limits(), log);
    const std::string main = java_main_class(java_entry(ps.source));
    build_step(ps, *find_tool("jar"), {"--create", "--file", exe, "--main-class", main, "-C", classes, "."}, build_limits(), log);
    fs::remove_all(classes);
}

// A copy of the folder is the program; its `build`, when there is one, runs confined in it.
void build_scripts(const program_source& ps, const std::string& exe, std::string& log) {
    fs::remove_all(exe);
    fs::copy(ps.source, exe, fs::copy_options::recursive);
    if (fs::is_regular_file(exe + "/build")) {
        // Through env, for a temporary folder the build's user reaches: the fixed TMPDIR is an
        // absolute path, whose parents it may not be allowed to enter.
        const std::string program = find_tool("env").value_or("/usr/bin/env");
        std::vector<std::string> args{"TMPDIR=/proc/self/cwd"};
        const auto command = script_command(exe + "/build");
        args.insert(args.end(), command.begin(), command.end());
        // Named through /proc/self/cwd, as `run` is (see launch.cpp); an executable is run as it is.
        args.push_back(command.empty() ? "./build" : "/proc/self/cwd/build");
        support::run_limits lim = confined(build_limits(), program, exe);
        lim.confine->private_scratch_bytes = 0;  // what it builds stays
        lim.file_bytes = std::uint64_t{1} << 30;
        build_step(ps, program, args, lim, log);
        // Given back to the suite's user: no later run's user may change the program.
        for (const auto& e : fs::recursive_directory_iterator(exe))
            if (lchown(e.path().c_str(), geteuid(), getegid()) != 0) throw std::runtime_error(e.path().string() + ": cannot take it back");
        if (lchown(exe.c_str(), geteuid(), getegid()) != 0) throw std::runtime_error(exe + ": cannot take it back");
    }
    if (!fs::is_regular_file(exe + "/run")) throw std::runtime_error(ps.source + ": no `run` script (after `build`)");
}

// {exe}, {files}, {main}, {dir} of a compile command; {files} stands for every source.
std::vector<std::string> compile_args(const language& l, const std::string& exe, const std::vector<std::string>& files,
                                      const std::string& main, const std::string& dir) {
    std::vector<std::string> out;
    for (const auto& a : l.compile) {
        if (a == "{files}") {
            out.insert(out.end(), files.begin(), files.end());
            continue;
        }
        std::string t = a;
        for (const auto& [key, value] : {std::pair<std::string, std::string>{"{exe}", exe}, {"{main}", main}, {"{dir}", dir}})
            for (auto at = t.find(key); at != std::string::npos; at = t.find(key, at + value.size())) t.replace(at, key.size(), value);
        out.push_back(t);
    }
    return out;
}

// A JVM program's main class, from its entry file: {mainclass} is the file's stem, {Mainclass}
// that with a capital, in the file's package.
std::string jvm_main_class(const language& l, const std::string& entry) {
    std::string stem = fs::path(entry).stem().string(), cls = l.run.empty() ? stem : l.run.front();
    if (const auto at = cls.find("{Mainclass}"); at != std::string::npos) {
        if (!stem.empty()) stem[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(stem[0])));
        cls.replace(at, 11, stem);
    } else if (const auto at2 = cls.find("{mainclass}"); at2 != std::string::npos) {
        cls.replace(at2, 11, stem);
    }
    const std::string text = read_file(entry);
    const auto at = text.find("package ");
    if (at != std::string::npos && (at == 0 || text[at - 1] == '\n')) {
        std::string pkg = text.substr(at + 8, text.find_first_of(";\n", at) - at - 8);
        pkg.erase(std::remove_if(pkg.begin(), pkg.end(), [](char c) { return c == ' ' || c == '\t' || c == '\r'; }), pkg.end());
        if (!pkg.empty()) cls = pkg + "." + cls;
    }
    return cls;
}

// The tool's command, on the sources or (staged) on a copy of them in a scratch folder, whose
// result is then moved to `exe`. A JVM language's main class is kept beside it, in <exe>.main.
void build_compiled(const program_source& ps, const language& l, const std::string& tool, const std::string& exe,
                    std::string& log) {
    const std::string dir = exe + ".build";
    fs::remove_all(dir);
    fs::create_directories(dir);
    std::string source = ps.source;
    if (l.staged) {
        source = dir + "/" + fs::path(ps.source).filename().string();
        fs::copy(ps.source, source, fs::copy_options::recursive);
    }
    const std::string main = entry_file(source, l);
    const std::string suffix = !l.classpath.empty() ? ".jar" : l.runner == "mono" ? ".exe" : "";
    const std::string out = l.staged ? dir + "/" + fs::path(exe).filename().string() : exe;
    build_step(ps, tool, compile_args(l, out, sources_of(source, l), main, dir), build_limits(), log);
    if (l.staged) fs::rename(out + suffix, exe);
    if (!l.classpath.empty()) support::write_file(exe + ".main", jvm_main_class(l, main));
    fs::remove_all(dir);
}

// An interpreted program: its folder (a file: a folder of it) is copied; its entry is checked by
// the tool and named in <exe>.main.
void build_copied(const program_source& ps, const language& l, const std::string& tool, const std::string& exe,
                  std::string& log) {
    fs::remove_all(exe);
    fs::create_directories(exe);
    if (fs::is_directory(ps.source)) fs::copy(ps.source, exe, fs::copy_options::recursive);
    else fs::copy_file(ps.source, exe + "/" + fs::path(ps.source).filename().string());
    const std::string main = entry_file(exe, l);
    if (main.empty()) throw std::runtime_error(ps.source + ": no entry file");
    if (!l.compile.empty()) build_step(ps, tool, compile_args(l, exe, sources_of(exe, l), main, exe), build_limits(), log);
    support::write_file(exe + ".main", fs::path(main).filename().string());
}

// The programs as they are built: with constants, each from a copy that has them put in.
std::vector<program_source> with_constants(const package& p, const std::string& bin) {
    std::vector<program_source> out = p.programs;
    if (p.constants.empty()) return out;
    for (auto& ps : out) {
        if (ps.language == "prebuilt") continue;
        const fs::path copy = fs::path(bin) / "constants" / ps.name / fs::path(ps.source).filename();
        copy_with_constants(ps.source, copy, p.constants);
        ps.source = copy.string();
    }
    return out;
}

}  // namespace

void build_program(const program_source& ps, const std::string& bin, std::string& log) {
    if (ps.language == "prebuilt") return copy_prebuilt(ps.source, bin + "/" + ps.name);  // no build step
    const language* l = find_language(ps.language);
    if (!l) throw std::runtime_error(ps.source + ": no build for language `" + ps.language + "`");
    const std::string tool = l->tool.empty() ? runner_of(*l) : find_tool(tool_name(*l)).value_or(tool_name(*l));
    // Absolute: a confined build names its output from a folder of its own.
    const std::string exe = fs::absolute(bin + "/" + ps.name).lexically_normal().string(), stamp = exe + ".stamp";
    // A stamp of the command and sources: an unchanged program is not built again.
    const std::string hash = std::to_string(std::hash<std::string>{}(build_key(ps, tool)));
    if (fs::exists(exe) && fs::exists(stamp) && read_file(stamp) == hash) return;
    fs::remove(stamp);
    switch (l->build) {
        case build_kind::compile: build_compiled(ps, *l, tool, exe, log); break;
        case build_kind::zipapp: build_python(ps, tool, exe, log); break;
        case build_kind::jar: build_java(ps, tool, exe, log); break;
        case build_kind::copy: build_copied(ps, *l, tool, exe, log); break;
        case build_kind::scripts: build_scripts(ps, exe, log); break;
        case build_kind::text:
            fs::remove_all(exe);  // the program is its text: a copy, checked when it runs
            fs::copy(ps.source, exe, fs::copy_options::recursive);
            break;
    }
    support::write_file(stamp, hash);
}
void build_exported(package& p, const std::string& bin, int jobs, std::string& log) {
    fs::create_directories(bin);
    const std::vector<program_source> programs = with_constants(p, bin);
    std::atomic<std::size_t> next{0};
    std::mutex lock;
    std::string failure;
    std::vector<std::string> errors(p.programs.size());
    auto work = [&] {
        for (std::size_t i; (i = next++) < programs.size();) {
            std::string out;
            try {
                build_program(programs[i], bin, out);
            } catch (const std::exception& e) {
                errors[i] = e.what();
            }
            std::lock_guard<std::mutex> g(lock);
            if (errors[i].empty()) log += out;  // a failed build's message is in its error
        }
    };
    support::on_threads(jobs, work);
    std::vector<program_source> built;
    for (std::size_t i = 0; i < p.programs.size(); ++i) {
        const program_source& ps = p.programs[i];
        if (errors[i].empty()) {
            built.push_back(ps);
            built.back().version = tool_version(ps.language);
            continue;
        }
        const auto solution = std::find_if(p.solutions.begin(), p.solutions.end(), [&](const auto& s) { return s.first == ps.name; });
        if (solution == p.solutions.end()) {
            if (failure.empty()) failure = errors[i];
            continue;
        }
        // "building X failed (exit 1):\n<the tool's message>": the status and the message's first line.
        const std::string& e = errors[i];
        const auto open = e.find(" failed ("), close = e.find("):", open);
        std::string first = e.substr(e.find('\n') == std::string::npos ? e.size() : e.find('\n') + 1);
        first = first.substr(0, first.find('\n'));
        // Named as in the package, not as the copy it was built from.
        const std::string copy = bin + "/" + ps.name + ".build/";
        for (auto at = first.find(copy); at != std::string::npos; at = first.find(copy)) first.erase(at, copy.size());
        const std::string status = open == std::string::npos || close == std::string::npos ? "" : " (" + e.substr(open + 9, close - open - 9) + ")";
        p.skipped.push_back({fs::path(ps.source).lexically_relative(p.dir).generic_string(),
                             "does not build" + status + (first.empty() ? "" : ": " + first)});
        p.solutions.erase(solution);
    }
    if (!failure.empty()) throw std::runtime_error(failure);
    p.programs = std::move(built);
}

}  // namespace suite
