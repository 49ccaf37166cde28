// The language table, a program's language from its files, and the build of each language: the
// table's compile command for compiled ones, a zip app for Python, a jar for Java, a checked copy
// for interpreted ones, a copy of the folder (and its own `build` script, confined) for "scripts".
#include "suite/package/language.hpp"

#include <unistd.h>

#include <algorithm>
#include <cctype>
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

// The compile and run commands are the ones the format's judges use; a JVM language runs on
// `java` with its run-time jars (what its own launcher script does, without the script).
const std::vector<language>& languages() {
    using enum build_kind;
    const std::vector<std::string> version{"--version"};
    static const std::vector<language> table{
        {.id = "c++", .extensions = {".cc", ".cpp", ".cxx", ".c++", ".C"}, .tool = "g++", .version_args = version,
         .compile = {"-O2", "-std=c++20", "-Wall", "-Wextra", "-o", "{exe}", "{files}"}, .debian = "g++"},
        {.id = "c", .extensions = {".c"}, .tool = "gcc", .version_args = version,
         .compile = {"-O2", "-std=gnu17", "-Wall", "-Wextra", "-o", "{exe}", "{files}", "-lm"}, .debian = "gcc"},
        // Python 3 runs on PyPy3, as the judges run it; on CPython only when PyPy3 is missing.
        {.id = "python3", .extensions = {".py", ".py3"}, .runner = "pypy3",
         .version_args = {"-c", "import platform; print(platform.python_implementation(), platform.python_version())"},
         .build = zipapp, .debian = "pypy3", .fallback = "python3"},
        {.id = "python2", .extensions = {".py2"}, .not_run = "Python 2 is not run (Debian 12 has no Python 2)"},
        {.id = "java", .extensions = {".java"}, .tool = "javac", .runner = "java", .version_args = {"-version"},
         .build = jar, .debian = "default-jdk-headless"},
        {.id = "kotlin", .extensions = {".kt"}, .tool = "kotlinc", .runner = "java", .version_args = {"-version"},
         .compile = {"-d", "{exe}.jar", "--", "{files}"}, .run = {"{Mainclass}Kt"}, .debian = "kotlin",
         .staged = true, .classpath = {"/usr/share/java/kotlin-stdlib.jar"}},
        {.id = "scala", .extensions = {".scala"}, .tool = "scalac", .runner = "java", .version_args = {"-version"},
         .compile = {"-encoding", "UTF-8", "-d", "{exe}.jar", "{files}"}, .run = {"{mainclass}"}, .debian = "scala",
         .staged = true, .classpath = {"/usr/share/java/scala-library.jar"}},
        {.id = "csharp", .extensions = {".cs"}, .tool = "mcs", .runner = "mono", .version_args = version,
         .compile = {"-out:{exe}.exe", "-optimize+", "-r:System.Numerics", "{files}"}, .run = {"{program}"},
         .debian = "mono-mcs mono-runtime libmono-system-numerics4.0-cil", .staged = true},
        {.id = "go", .extensions = {".go"}, .tool = "gccgo", .version_args = version,
         .compile = {"-g", "-o", "{exe}", "-static-libgcc", "{files}"}, .debian = "gccgo", .staged = true},
        {.id = "haskell", .extensions = {".hs"}, .tool = "ghc", .version_args = version,
         .compile = {"-O2", "-ferror-spans", "-threaded", "-rtsopts", "-tmpdir", "{dir}", "-outputdir", "{dir}", "-o",
                     "{exe}", "{files}"},
         .run = {"+RTS", "-M{memory}m", "-K8m", "-RTS"}, .debian = "ghc", .staged = true,
         .reads = {"/var/lib/ghc"}},  // its package database, linked from /usr/lib/ghc
        {.id = "ocaml", .extensions = {".ml"}, .tool = "ocamlopt", .version_args = {"-version"},
         .compile = {"-o", "{exe}", "unix.cmxa", "str.cmxa", "bigarray.cmxa", "{files}"}, .debian = "ocaml-nox",
         .staged = true},
        {.id = "pascal", .extensions = {".pas"}, .tool = "fpc", .version_args = {"-iV"},
         .compile = {"-O2", "-XS", "-Xt", "-o{exe}", "{main}"}, .debian = "fp-compiler", .staged = true},
        {.id = "rust", .extensions = {".rs"}, .tool = "rustc", .version_args = version,
         .compile = {"-C", "opt-level=3", "--crate-type", "bin", "--edition", "2021", "-o", "{exe}", "{main}"},
         .debian = "rustc", .staged = true},
        {.id = "cobol", .extensions = {".cob"}, .tool = "cobc", .version_args = version,
         .compile = {"-o", "{exe}", "-O2", "-std=default", "-free", "-x", "{files}"}, .debian = "gnucobol",
         .staged = true},
        {.id = "bash", .extensions = {".sh"}, .tool = "bash", .runner = "bash", .version_args = version, .build = copy,
         .compile = {"-n", "{main}"}, .run = {"{program}"}, .debian = "bash"},
        {.id = "javascript", .extensions = {".js"}, .tool = "node", .runner = "node", .version_args = version,
         // Named through /proc/self/cwd (see launch.hpp), which node would resolve otherwise,
         // through folders the run's or the build's user may not enter.
         .build = copy, .compile = {"--preserve-symlinks", "--preserve-symlinks-main", "--check", "{main}"},
         .run = {"--preserve-symlinks", "--preserve-symlinks-main", "{program}"}, .debian = "nodejs"},
        // Read and evaluated: ruby takes the real path of a script it starts or loads, through
        // folders the run's user may not enter.
        {.id = "ruby", .extensions = {".rb"}, .tool = "ruby", .runner = "ruby", .version_args = version, .build = copy,
         .compile = {"-c", "{main}"},
         .run = {"-e", "$0 = ARGV.shift; eval(File.read($0), TOPLEVEL_BINDING, $0)", "{program}"}, .debian = "ruby"},
        {.id = "php", .extensions = {".php"}, .tool = "php", .runner = "php", .version_args = version, .build = copy,
         .compile = {"-n", "-l", "{main}"},
         .run = {"-n", "-d", "display_errors=stderr", "-d", "html_errors=0", "-d", "memory_limit={memory}m", "-f",
                 "{program}"},
         .debian = "php-cli"},
        // The suite's own interpreter, beside the suite's executable; a folder of .ctd files is one validator.
        {.id = "checktestdata", .extensions = {".ctd"}, .tool = own_program("checktestdata"),
         .runner = own_program("checktestdata"), .version_args = version, .build = text},
        {.id = "scripts", .build = scripts},
    };
    return table;
}

std::string own_program(const std::string& name) {
    std::error_code ec;
    const fs::path beside = fs::read_symlink("/proc/self/exe", ec).parent_path() / name;
    if (!ec && fs::is_regular_file(beside)) return beside.string();
    return (fs::path(SUITE_BIN_DIR) / name).string();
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
    if (!l.not_run.empty()) return {"", l.not_run};
    const bool several = l.debian.find(' ') != std::string::npos;
    const std::string install = l.debian.empty() ? "" : "; install the Debian package" + std::string(several ? "s " : " ") + l.debian +
        (l.debian == "g++" || l.debian == "gcc" || l.debian == "pypy3" || l.id == "java" ? "" : " (tools/setup.sh --languages " + l.id + ")");
    for (const std::string& t : {tool_name(l), std::string(l.id == "java" ? "jar" : "")})
        if (!t.empty() && !find_tool(t)) return {"", "`" + t + "` (for " + l.id + ") not found in " + tool_path + install};
    if (!l.runner.empty() && runner_of(l).empty())
        return {"", "`" + l.runner + "` (for " + l.id + ") not found in " + tool_path + install};
    for (const auto& jar : l.classpath)
        if (!fs::is_regular_file(jar)) return {"", jar + " (for " + l.id + ") not found" + install};
    return {l.id, ""};
}

// A Python file a judge takes as Python 2: its first line names python2.
bool python2_file(const fs::path& f) {
    if (f.extension() == ".py2") return true;
    if (f.extension() != ".py") return false;
    const std::string head = read_file(f.string()).substr(0, 256);
    const std::string line = head.substr(0, head.find('\n'));
    if (line.rfind("#!", 0) != 0) return false;
    for (auto at = line.find("python2"); at != std::string::npos; at = line.find("python2", at + 1)) {
        const auto next = at + 7 == line.size() ? ' ' : static_cast<unsigned char>(line[at + 7]);
        if (!std::isalnum(next) && next != '_') return true;  // "python2", "python2.7"; not "python20"
    }
    return false;
}

}  // namespace

std::string python_entry(const std::string& folder) {
    const auto files = sources_of(folder, *find_language("python3"));
    for (const std::string& want : {fs::path(folder).filename().string() + ".py", std::string("main.py"), std::string("__main__.py")})
        for (const auto& f : files)
            if (fs::path(f).filename() == want) return f;
    return files.size() == 1 ? files[0] : "";
}

// VIVA is the format's other validator language; no interpreter of it is in Debian or the suite.
constexpr const char* viva_reason = "VIVA (`.viva`) validators are not run: the suite has no VIVA interpreter";

detected detect_language(const std::string& source) {
    const fs::path src(source);
    if (!fs::is_directory(src)) {
        const language* l = language_of_extension(src.extension().string());
        if (!l && src.extension() == ".viva") return {"", viva_reason};
        if (!l) return {"", extension_text(src) + " are not a supported language"};
        return needs_tools(python2_file(src) ? *find_language("python2") : *l);
    }
    if (fs::is_regular_file(src / "build") || fs::is_regular_file(src / "run")) return {"scripts", ""};
    std::set<std::string> found, unknown;
    std::size_t python2 = 0, python3 = 0;  // a judge's evidence: a python2 #! line makes a .py Python 2
    for (const auto& e : sorted_entries(src)) {
        if (!fs::is_regular_file(e)) continue;
        if (const language* l = language_of_extension(e.extension().string())) {
            const bool two = (l->id == "python3" || l->id == "python2") && python2_file(e);
            found.insert(two || l->id == "python2" ? "python3" : l->id);
            (two ? python2 : python3) += l->id == "python3" || l->id == "python2";
        } else if (!e.extension().empty()) unknown.insert(e.extension().string());
    }
    if (found.empty()) {
        if (unknown.count(".viva")) return {"", viva_reason};
        std::string seen;
        for (const auto& u : unknown) seen += (seen.empty() ? " (found " : ", ") + u;
        return {"", "a folder with no source of a supported language" + (seen.empty() ? "" : seen + ")")};
    }
    if (found.size() > 1) {
        std::string all;
        for (const auto& f : found) all += (all.empty() ? "" : ", ") + f;
        return {"", "a folder with sources in more than one language (" + all + ")"};
    }
    const language& l = *find_language(python2 >= python3 && python2 > 0 ? "python2" : *found.begin());
    if (l.id == "python3" && python_entry(source).empty())
        return {"", "a Python folder with no entry: name it " + src.filename().string() + ".py, main.py or __main__.py"};
    if (l.id == "java" && java_entry(source).empty())
        return {"", "a Java folder with no entry: name it " + src.filename().string() + ".java or Main.java"};
    return needs_tools(l);
}

std::string runner_of(const language& l) {
    for (const auto& name : {l.runner, l.fallback})
        if (!name.empty())
            if (const auto found = find_tool(name)) return fs::canonical(*found).string();
    return "";
}

std::string interpreter_note(const std::vector<package>& packages) {
    const language& python = *find_language("python3");
    for (const auto& p : packages)
        for (const auto& prog : p.programs)
            if (prog.language == python.id && !find_tool(python.runner))
                return "; Python 3 on CPython: `" + python.runner + "` not found in " + tool_path +
                       " (install the Debian package " + python.debian +
                       "), so times and limits from Python runs will not hold on a judge, which runs PyPy3";
    return "";
}

std::string entry_file(const std::string& source, const language& l) {
    if (!fs::is_directory(source)) return source;
    if (l.id == "python3") return python_entry(source);
    if (l.id == "java") return java_entry(source);
    const auto files = sources_of(source, l);
    if (files.empty()) return "";
    // Named like the folder, else main.* (any case), else the first by name.
    for (const auto& f : files)
        if (fs::path(f).stem() == fs::path(source).filename()) return f;
    for (const auto& f : files) {
        std::string stem = fs::path(f).stem().string();
        std::transform(stem.begin(), stem.end(), stem.begin(), [](unsigned char c) { return std::tolower(c); });
        if (stem == "main") return f;
    }
    return files.front();
}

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

}  // namespace suite
