// The language table, a program's language from its files, and the build of each language: a
// compiler for C and C++, a zip app for Python, a jar for Java, a copy of the folder (and its own
// `build` script, confined) for "scripts".
#include "suite/package/language.hpp"

#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <stdexcept>

#include "suite/package/default_validator.hpp"
#include "suite/running/judging.hpp"
#include "support/files.hpp"
#include "support/format.hpp"
#include "support/process.hpp"

namespace suite {

namespace fs = std::filesystem;
using support::process_outcome;
using support::read_file;

const std::vector<language>& languages() {
    static const std::vector<language> table{
        {"c++", {".cc", ".cpp", ".cxx", ".c++", ".C"}, "g++", "", {"--version"}},
        {"c", {".c"}, "gcc", "", {"--version"}},
        {"python3", {".py"}, "python3", "python3", {"--version"}},
        {"java", {".java"}, "javac", "java", {"-version"}},
        {"scripts", {}, "", "", {}},
    };
    return table;
}

const language* find_language(const std::string& id) {
    for (const auto& l : languages())
        if (l.id == id) return &l;
    return nullptr;
}

const language* language_of_extension(const std::string& extension) {
    for (const auto& l : languages())
        if (std::find(l.extensions.begin(), l.extensions.end(), extension) != l.extensions.end()) return &l;
    return nullptr;
}

std::optional<std::string> find_tool(const std::string& name) {
    if (name.find('/') != std::string::npos)
        return access(name.c_str(), X_OK) == 0 ? std::optional<std::string>(name) : std::nullopt;
    const std::string path = tool_path;
    for (std::size_t start = 0; start <= path.size();) {
        const std::size_t end = std::min(path.find(':', start), path.size());
        const std::string candidate = path.substr(start, end - start) + "/" + name;
        if (access(candidate.c_str(), X_OK) == 0 && fs::is_regular_file(candidate)) return candidate;
        start = end + 1;
    }
    return std::nullopt;
}

std::string cxx_tool() {
    const char* env = std::getenv("CXX");
    return env && *env ? env : "g++";
}

namespace {

// The compiler of a language, with $CXX standing in for g++.
std::string tool_name(const language& l) { return l.id == "c++" ? cxx_tool() : l.tool; }

std::vector<fs::path> sorted_entries(const fs::path& dir) {
    std::vector<fs::path> out;
    for (const auto& e : fs::directory_iterator(dir)) out.push_back(e.path());
    std::sort(out.begin(), out.end());
    return out;
}

// The sources of one language in a program (the folder's top level, as the format builds them).
std::vector<std::string> sources_of(const std::string& source, const language& l) {
    if (!fs::is_directory(source)) return {source};
    std::vector<std::string> out;
    for (const auto& e : sorted_entries(source))
        if (fs::is_regular_file(e) && language_of_extension(e.extension().string()) == &l) out.push_back(e.string());
    return out;
}

std::string extension_text(const fs::path& f) {
    const std::string ext = f.extension().string();
    return ext.empty() ? "files without an extension (" + f.filename().string() + ")" : "`" + ext + "` files";
}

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

// The Java file a folder starts from: named like the folder, else Main.java, else the only .java,
// else the only one declaring `static void main`; empty when none of these decides.
std::string java_entry(const std::string& folder) {
    if (!fs::is_directory(folder)) return folder;
    const auto files = sources_of(folder, *find_language("java"));
    for (const std::string& want : {fs::path(folder).filename().string() + ".java", std::string("Main.java")})
        for (const auto& f : files)
            if (fs::path(f).filename() == want) return f;
    if (files.size() == 1) return files[0];
    std::vector<std::string> mains;
    for (const auto& f : files)
        if (read_file(f).find("static void main") != std::string::npos) mains.push_back(f);
    return mains.size() == 1 ? mains[0] : "";
}

detected needs_tools(const language& l) {
    for (const std::string& t : {tool_name(l), l.runner, std::string(l.id == "java" ? "jar" : "")})
        if (!t.empty() && !find_tool(t)) return {"", "`" + t + "` (for " + l.id + ") not found in " + tool_path};
    return {l.id, ""};
}

}  // namespace

std::string python_entry(const std::string& folder) {
    const auto files = sources_of(folder, *find_language("python3"));
    for (const std::string& want : {fs::path(folder).filename().string() + ".py", std::string("main.py"), std::string("__main__.py")})
        for (const auto& f : files)
            if (fs::path(f).filename() == want) return f;
    return files.size() == 1 ? files[0] : "";
}

detected detect_language(const std::string& source) {
    const fs::path src(source);
    if (!fs::is_directory(src)) {
        const language* l = language_of_extension(src.extension().string());
        if (!l) return {"", extension_text(src) + " are not a supported language"};
        return needs_tools(*l);
    }
    if (fs::is_regular_file(src / "build") || fs::is_regular_file(src / "run")) return {"scripts", ""};
    std::set<std::string> found, unknown;
    for (const auto& e : sorted_entries(src)) {
        if (!fs::is_regular_file(e)) continue;
        if (const language* l = language_of_extension(e.extension().string())) found.insert(l->id);
        else if (!e.extension().empty()) unknown.insert(e.extension().string());
    }
    if (found.empty()) {
        std::string seen;
        for (const auto& u : unknown) seen += (seen.empty() ? " (found " : ", ") + u;
        return {"", "a folder with no source of a supported language" + (seen.empty() ? "" : seen + ")")};
    }
    if (found.size() > 1) {
        std::string all;
        for (const auto& f : found) all += (all.empty() ? "" : ", ") + f;
        return {"", "a folder with sources in more than one language (" + all + ")"};
    }
    const language& l = *find_language(*found.begin());
    if (l.id == "python3" && python_entry(source).empty())
        return {"", "a Python folder with no entry: name it " + src.filename().string() + ".py, main.py or __main__.py"};
    if (l.id == "java" && java_entry(source).empty())
        return {"", "a Java folder with no entry: name it " + src.filename().string() + ".java or Main.java"};
    return needs_tools(l);
}

std::string tool_version(const std::string& id) {
    static std::mutex lock;
    static std::map<std::string, std::string> known;
    const std::lock_guard<std::mutex> g(lock);
    if (const auto it = known.find(id); it != known.end()) return it->second;
    std::string line;
    const language* l = find_language(id);
    if (const auto tool = l ? find_tool(tool_name(*l)) : std::nullopt; tool && !l->version_args.empty()) {
        support::run_options opt;
        opt.args = l->version_args;
        opt.wall_limit = 30;
        const process_outcome r = support::run(*tool, "", opt);
        line = r.out.empty() ? r.err : r.out;
        line = support::printable(line.substr(0, line.find('\n')));
    }
    return known[id] = line;
}

std::vector<std::string> script_command(const std::string& file) {
    const std::string head = read_file(file).substr(0, 256);
    if (head.rfind("\x7f" "ELF", 0) == 0) return {};
    if (head.rfind("#!", 0) != 0) return {"/bin/sh"};
    // As the kernel reads it: the interpreter, then the rest of the line as one argument.
    std::string line = head.substr(2, head.find('\n') - 2);
    auto trim = [](std::string s) {
        s.erase(0, s.find_first_not_of(" \t"));
        s.erase(s.find_last_not_of(" \t\r") + 1);
        return s;
    };
    line = trim(line);
    const auto blank = line.find_first_of(" \t");
    const std::string interpreter = line.substr(0, blank);
    const std::string arg = blank == std::string::npos ? "" : trim(line.substr(blank));
    // `#!/usr/bin/env NAME`: NAME on the fixed PATH.
    if (fs::path(interpreter).filename() == "env" && !arg.empty() && arg.find(' ') == std::string::npos)
        return {find_tool(arg).value_or(arg)};
    if (arg.empty()) return {interpreter};
    return {interpreter, arg};
}

namespace {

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
    lim.cpu_seconds = 60;
    lim.wall_seconds = 120;
    lim.resident_bytes = std::uint64_t{2048} << 20;
    lim.file_bytes = std::uint64_t{1} << 30;
    lim.no_new_processes = false;
    lim.max_tasks = 1024;
    return lim;
}

// `arg` with the folder `from` at its front replaced by `to`; nullopt when it does not start there.
std::optional<std::string> moved(const std::string& arg, const std::string& from, const std::string& to) {
    if (arg == from) return to;
    if (arg.size() > from.size() && arg.compare(0, from.size(), from) == 0 && arg[from.size()] == '/')
        return to + arg.substr(from.size());
    return std::nullopt;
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
        for (const auto& a : args) {
            if (moved(a, ps.source, "")) continue;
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
            const std::string name = fs::path(a).lexically_relative(exe_dir).begin()->string();
            if (std::find(outputs.begin(), outputs.end(), name) == outputs.end()) outputs.push_back(name);
        } else rel.push_back(a);
    }
    for (const auto& name : outputs)
        if (fs::exists(exe_dir + "/" + name))
            fs::copy(exe_dir + "/" + name, out + "/" + name, fs::copy_options::recursive | fs::copy_options::copy_symlinks);
    const std::string program = fs::canonical(tool).string();
    lim.confine = support::confinement{};
    lim.confine->program = program;
    lim.confine->read = {src, fs::path(program).parent_path().string()};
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

}  // namespace

void build_program(const program_source& ps, const std::string& bin, std::string& log) {
    if (ps.language == "prebuilt") return copy_prebuilt(ps.source, bin + "/" + ps.name);  // no build step
    const language* l = find_language(ps.language);
    if (!l) throw std::runtime_error(ps.source + ": no build for language `" + ps.language + "`");
    const std::string tool = l->tool.empty() ? "" : find_tool(tool_name(*l)).value_or(tool_name(*l));
    const std::string exe = bin + "/" + ps.name, stamp = exe + ".stamp";
    // A stamp of the command and sources: an unchanged program is not built again.
    const std::string hash = std::to_string(std::hash<std::string>{}(build_key(ps, tool)));
    if (fs::exists(exe) && fs::exists(stamp) && read_file(stamp) == hash) return;
    fs::remove(stamp);
    if (l->id == "c++" || l->id == "c") {
        std::vector<std::string> args{"-O2", l->id == "c" ? "-std=gnu17" : "-std=c++20", "-Wall", "-Wextra", "-o", exe};
        for (const auto& f : sources_of(ps.source, *l)) args.push_back(f);
        if (l->id == "c") args.push_back("-lm");
        build_step(ps, tool, args, build_limits(), log);
    } else if (l->id == "python3") {
        build_python(ps, tool, exe, log);
    } else if (l->id == "java") {
        build_java(ps, tool, exe, log);
    } else {
        build_scripts(ps, exe, log);
    }
    support::write_file(stamp, hash);
}

}  // namespace suite
