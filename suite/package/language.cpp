// The language table, and a program's language and entry file from its files. Building them is
// suite/building/'s.
#include "suite/package/language.hpp"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <set>
#include <stdexcept>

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
    // Copied into the rows on the first call only; the table below is static, so later calls build
    // this vector and drop it unused.
    const std::vector<std::string> version{"--version"};
    // Built once and kept for the whole run, so pointers and references to its rows stay valid.
    // sources_of() compares rows by address, so a row must be used in place and not copied.
    // Lookups take the first match: an extension listed in two rows would go to the earlier one.
    // Words in braces such as `{exe}` are still plain text here.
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
        {.id = "fortran", .extensions = {".f90"}, .tool = "gfortran", .version_args = version,
         .compile = {"-O2", "-o", "{exe}", "{files}"}, .debian = "gfortran", .staged = true},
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

// Looks in the folder of the running executable first, then in the folder fixed at build time: for
// /opt/s/bin/suite it tries /opt/s/bin/NAME. The second path is returned without a look at the
// disk, so a missing program shows up only when find_tool() tests it.
std::string own_program(const std::string& name) {
    std::error_code ec;
    // A failed read gives an empty path, and `beside` would then be the bare name, relative to the
    // current folder; the test of `ec` keeps that from being taken.
    const fs::path beside = fs::read_symlink("/proc/self/exe", ec).parent_path() / name;
    if (!ec && fs::is_regular_file(beside)) return beside.string();
    return (fs::path(SUITE_BIN_DIR) / name).string();
}

// Null for an unknown id. This file dereferences the result for "python2", "python3" and "java"
// without a test, so those rows must stay in the table.
const language* find_language(const std::string& id) {
    for (const auto& l : languages())
        if (l.id == id) return &l;
    return nullptr;
}

// The extension comes with its dot and its case counts: ".C" is C++ while ".c" is C. An empty
// extension gives null, and "scripts", which lists no extensions, cannot be found this way.
const language* language_of_extension(const std::string& extension) {
    for (const auto& l : languages())
        if (std::find(l.extensions.begin(), l.extensions.end(), extension) != l.extensions.end()) return &l;
    return nullptr;
}

// A name with a slash is tested as a path and not searched for; this is how the suite's own
// programs, given by full path, pass through the same check. Other names are looked up in
// `tool_path`, not in the caller's PATH, and the first hit wins.
std::optional<std::string> find_tool(const std::string& name) {
    if (name.find('/') != std::string::npos)
        return access(name.c_str(), X_OK) == 0 ? std::optional<std::string>(name) : std::nullopt;
    const std::string path = tool_path;
    // With "/usr/bin:/bin" (13 characters) the first colon is at 8, so /usr/bin/NAME is tried and
    // `start` becomes 9; then no colon is left, `end` is 13, /bin/NAME is tried, and `start` at 14
    // ends the loop.
    for (std::size_t start = 0; start <= path.size();) {
        const std::size_t end = std::min(path.find(':', start), path.size());
        const std::string candidate = path.substr(start, end - start) + "/" + name;
        // Folders usually have the execute bit too, so access() alone would accept a folder of
        // that name.
        if (access(candidate.c_str(), X_OK) == 0 && fs::is_regular_file(candidate)) return candidate;
        start = end + 1;
    }
    return std::nullopt;
}

// An empty CXX counts as unset. The value is looked up whole by find_tool(), so it has to be one
// name or path, without arguments.
std::string cxx_tool() {
    const char* env = std::getenv("CXX");
    return env && *env ? env : "g++";
}

// Only C++ can be redirected by the environment. Empty for a language with no build tool of its
// own, such as python3, which needs_tools() then skips.
std::string tool_name(const language& l) { return l.id == "c++" ? cxx_tool() : l.tool; }

namespace {

// The order of a directory iterator is unspecified; sorting makes the order of sources, the choice
// of an entry file and the wording of messages the same on every run. Subfolders are listed but
// not entered.
std::vector<fs::path> sorted_entries(const fs::path& dir) {
    std::vector<fs::path> out;
    for (const auto& e : fs::directory_iterator(dir)) out.push_back(e.path());
    std::sort(out.begin(), out.end());
    return out;
}

}  // namespace

// A single file is returned as it is, whatever its extension. In a folder only the top level
// counts, and the result may be empty. Files are matched by extension alone, so a `.py` file
// belongs to python3 here even when its first line makes detect_language() call it Python 2.
std::vector<std::string> sources_of(const std::string& source, const language& l) {
    if (!fs::is_directory(source)) return {source};
    std::vector<std::string> out;
    for (const auto& e : sorted_entries(source))
        if (fs::is_regular_file(e) && language_of_extension(e.extension().string()) == &l) out.push_back(e.string());
    return out;
}

namespace {

// The start of a message: "a.zig" gives "`.zig` files", and "Makefile" gives "files without an
// extension (Makefile)".
std::string extension_text(const fs::path& f) {
    const std::string ext = f.extension().string();
    return ext.empty() ? "files without an extension (" + f.filename().string() + ")" : "`" + ext + "` files";
}

}  // namespace

// An empty result means that no entry could be settled on, which detect_language() turns into its
// "no entry" reason.
std::string java_entry(const std::string& folder) {
    if (!fs::is_directory(folder)) return folder;
    const auto files = sources_of(folder, *find_language("java"));
    // The wanted names are the outer loop, so a file named like the folder beats Main.java
    // wherever the two fall in the sorted list.
    for (const std::string& want : {fs::path(folder).filename().string() + ".java", std::string("Main.java")})
        for (const auto& f : files)
            if (fs::path(f).filename() == want) return f;
    // A lone source needs no particular name, and its text is not looked at.
    if (files.size() == 1) return files[0];
    std::vector<std::string> mains;
    // A plain text search, so the words count in a comment as well. Two files with them are
    // ambiguous and give no entry.
    for (const auto& f : files)
        if (read_file(f).find("static void main") != std::string::npos) mains.push_back(f);
    return mains.size() == 1 ? mains[0] : "";
}

namespace {

// Returns either the language's id with an empty reason, or an empty id with the reason. Only the
// first thing missing is reported, in the order build tool, runner, run-time jars.
detected needs_tools(const language& l) {
    if (!l.not_run.empty()) return {"", l.not_run};
    // `debian` may hold several names parted by blanks, as for csharp, and the message then says
    // "packages".
    const bool several = l.debian.find(' ') != std::string::npos;
    // Left empty for a language without a Debian package. The setup script is suggested except for
    // C++, C, Python 3 and Java.
    const std::string install = l.debian.empty() ? "" : "; install the Debian package" + std::string(several ? "s " : " ") + l.debian +
        (l.debian == "g++" || l.debian == "gcc" || l.debian == "pypy3" || l.id == "java" ? "" : " (tools/setup.sh --languages " + l.id + ")");
    // Java's row names only `javac`, but its build also needs `jar`, so that is added here. Empty
    // names are skipped. tool_name() is used so that a compiler set in CXX is the one looked for.
    for (const std::string& t : {tool_name(l), std::string(l.id == "java" ? "jar" : "")})
        if (!t.empty() && !find_tool(t)) return {"", "`" + t + "` (for " + l.id + ") not found in " + tool_path + install};
    // runner_of() also tries the fallback, so Python 3 fails here only when both pypy3 and python3
    // are missing; the message names the preferred one.
    if (!l.runner.empty() && runner_of(l).empty())
        return {"", "`" + l.runner + "` (for " + l.id + ") not found in " + tool_path + install};
    for (const auto& jar : l.classpath)
        if (!fs::is_regular_file(jar)) return {"", jar + " (for " + l.id + ") not found" + install};
    return {l.id, ""};
}

// A Python file a judge takes as Python 2: its first line names python2.
bool python2_file(const fs::path& f) {
    // The extension alone decides for `.py2`, and rules out everything else but `.py`; only then
    // is the file read.
    if (f.extension() == ".py2") return true;
    if (f.extension() != ".py") return false;
    const std::string head = read_file(f.string()).substr(0, 256);
    const std::string line = head.substr(0, head.find('\n'));
    if (line.rfind("#!", 0) != 0) return false;
    // A rejected match does not end the search: in `#!/opt/python20/bin/python2` the first hit is
    // followed by "0", but the second ends the line and counts.
    for (auto at = line.find("python2"); at != std::string::npos; at = line.find("python2", at + 1)) {
        // The end of the line is treated as a blank. The cast is needed because isalnum() is
        // undefined for negative values, which a plain char can hold.
        const auto next = at + 7 == line.size() ? ' ' : static_cast<unsigned char>(line[at + 7]);
        if (!std::isalnum(next) && next != '_') return true;  // "python2", "python2.7"; not "python20"
    }
    return false;
}

}  // namespace

// Tries the folder's name, then main.py, then __main__.py, else a lone source. Unlike java_entry()
// it does not look into the files. A `.py3` file can be the entry only as the lone source, since
// the wanted names end in `.py`.
std::string python_entry(const std::string& folder) {
    const auto files = sources_of(folder, *find_language("python3"));
    for (const std::string& want : {fs::path(folder).filename().string() + ".py", std::string("main.py"), std::string("__main__.py")})
        for (const auto& f : files)
            if (fs::path(f).filename() == want) return f;
    return files.size() == 1 ? files[0] : "";
}

// VIVA is the format's other validator language; no interpreter of it is in Debian or the suite.
constexpr const char* viva_reason = "VIVA (`.viva`) validators are not run: the suite has no VIVA interpreter";

// Goes by names and first lines before it looks for tools, so a folder that cannot be used is
// reported as such even on a machine without the compiler. As in needs_tools(), exactly one of id
// and reason is filled.
detected detect_language(const std::string& source) {
    const fs::path src(source);
    if (!fs::is_directory(src)) {
        const language* l = language_of_extension(src.extension().string());
        if (!l && src.extension() == ".viva") return {"", viva_reason};
        if (!l) return {"", extension_text(src) + " are not a supported language"};
        return needs_tools(python2_file(src) ? *find_language("python2") : *l);
    }
    // A `build` or `run` file settles it, whatever sources lie beside it, and no tool is looked
    // for.
    if (fs::is_regular_file(src / "build") || fs::is_regular_file(src / "run")) return {"scripts", ""};
    // Sets, so that a message names each language or extension once and in a fixed order.
    std::set<std::string> found, unknown;
    std::size_t python2 = 0, python3 = 0;  // a judge's evidence: a python2 #! line makes a .py Python 2
    for (const auto& e : sorted_entries(src)) {
        if (!fs::is_regular_file(e)) continue;
        if (const language* l = language_of_extension(e.extension().string())) {
            // Both Pythons go into `found` as "python3", so a folder mixing them is not refused as
            // two languages; the two counts decide between them below.
            const bool two = (l->id == "python3" || l->id == "python2") && python2_file(e);
            found.insert(two || l->id == "python2" ? "python3" : l->id);
            (two ? python2 : python3) += l->id == "python3" || l->id == "python2";
        } else if (!e.extension().empty()) unknown.insert(e.extension().string());
    }
    // Unknown extensions matter only when nothing was recognised: main.cpp beside notes.txt is
    // simply C++.
    if (found.empty()) {
        if (unknown.count(".viva")) return {"", viva_reason};
        std::string seen;
        // Builds " (found .txt, .zig"; the closing bracket is added on the next line, and only if
        // something was found.
        for (const auto& u : unknown) seen += (seen.empty() ? " (found " : ", ") + u;
        return {"", "a folder with no source of a supported language" + (seen.empty() ? "" : seen + ")")};
    }
    // C and C++ are separate rows, so a folder with a `.c` and a `.cpp` file ends here with "(c,
    // c++)".
    if (found.size() > 1) {
        std::string all;
        for (const auto& f : found) all += (all.empty() ? "" : ", ") + f;
        return {"", "a folder with sources in more than one language (" + all + ")"};
    }
    // A tie goes to Python 2: with one `.py` file naming python2 in its first line and one
    // without, both counts are 1 and the folder is refused with that row's `not_run` reason. The
    // second condition keeps 0 against 0, the case of the other languages, from matching.
    const language& l = *find_language(python2 >= python3 && python2 > 0 ? "python2" : *found.begin());
    if (l.id == "python3" && python_entry(source).empty())
        return {"", "a Python folder with no entry: name it " + src.filename().string() + ".py, main.py or __main__.py"};
    if (l.id == "java" && java_entry(source).empty())
        return {"", "a Java folder with no entry: name it " + src.filename().string() + ".java or Main.java"};
    return needs_tools(l);
}

// The runner, else the fallback, with symbolic links resolved, so the result is the real file and
// its name may differ from the one in the table. Empty when neither is found, or when the language
// has no runner.
std::string runner_of(const language& l) {
    for (const auto& name : {l.runner, l.fallback})
        if (!name.empty())
            if (const auto found = find_tool(name)) return fs::canonical(*found).string();
    return "";
}

// Starts with "; " because it is meant to continue a line. The first Python 3 program settles it,
// so there is one note however many packages use Python; without such a program a missing pypy3
// goes unmentioned.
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

// Can be empty: for Python and Java when their own rules settle on nothing, for the others when
// the folder has no source. That includes "scripts", which has no extensions to match.
std::string entry_file(const std::string& source, const language& l) {
    if (!fs::is_directory(source)) return source;
    if (l.id == "python3") return python_entry(source);
    if (l.id == "java") return java_entry(source);
    const auto files = sources_of(source, l);
    if (files.empty()) return "";
    // Named like the folder, else main.* (any case), else the first by name.
    for (const auto& f : files)
        if (fs::path(f).stem() == fs::path(source).filename()) return f;
    // A second pass, so that the folder's name wins over main wherever they sort. In a folder
    // `sol`, a.cpp and Main.cpp give Main.cpp; with sol.cpp added, that one is taken.
    for (const auto& f : files) {
        std::string stem = fs::path(f).stem().string();
        // The unsigned char parameter keeps tolower() from getting a negative value for a
        // non-ASCII name.
        std::transform(stem.begin(), stem.end(), stem.begin(), [](unsigned char c) { return std::tolower(c); });
        if (stem == "main") return f;
    }
    // The check for an empty list above makes front() valid, and the sorting in sources_of() makes
    // the choice repeatable.
    return files.front();
}

// Gives the words of the interpreter, without the file itself. An empty list means a binary, which
// needs none; a file that is neither a binary nor starts with `#!` gets /bin/sh.
std::vector<std::string> script_command(const std::string& file) {
    const std::string head = read_file(file).substr(0, 256);
    // The literal is split because "E" is a hex digit: in one piece, the escape would read on as
    // \x7fE.
    if (head.rfind("\x7f" "ELF", 0) == 0) return {};
    if (head.rfind("#!", 0) != 0) return {"/bin/sh"};
    // As the kernel reads it: the interpreter, then the rest of the line as one argument.
    std::string line = head.substr(2, head.find('\n') - 2);
    // Copes with a string of blanks, which becomes empty. The carriage return is dropped only at
    // the end, for files with Windows line ends.
    auto trim = [](std::string s) {
        s.erase(0, s.find_first_not_of(" \t"));
        s.erase(s.find_last_not_of(" \t\r") + 1);
        return s;
    };
    line = trim(line);
    // With no blank this is npos, and the substr() below then takes the whole line as the
    // interpreter.
    const auto blank = line.find_first_of(" \t");
    const std::string interpreter = line.substr(0, blank);
    const std::string arg = blank == std::string::npos ? "" : trim(line.substr(blank));
    // `#!/usr/bin/env NAME`: NAME on the fixed PATH.
    if (fs::path(interpreter).filename() == "env" && !arg.empty() && arg.find(' ') == std::string::npos)
        return {find_tool(arg).value_or(arg)};
    // Reached with `env` too when it has no argument or more than one word after it.
    if (arg.empty()) return {interpreter};
    // The argument keeps its inner blanks: `#!/usr/bin/python3 -u -B` gives "/usr/bin/python3" and
    // "-u -B", two words and not three.
    return {interpreter, arg};
}

}  // namespace suite
