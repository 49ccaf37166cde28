// checktestdata: checks that test data matches a checktestdata program.
//   checktestdata [OPTION...] PROGRAM [TESTDATA] [-- ARG...]
// PROGRAM is a file, or a folder whose .ctd files must all match. Exit status 0 when the data
// matches, 1 when it does not, 2 for a broken program or a usage error (42, 43 and 2 with
// --validator, as an input validator of the package format answers).
#include <gmp.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "checktestdata/interpreter.hpp"

namespace fs = std::filesystem;

namespace {

// Goes to standard output for --help and to standard error, with status 2, when the count of
// positional arguments is wrong.
constexpr const char* usage =
    "usage: checktestdata [OPTION...] PROGRAM [TESTDATA] [-- ARG...]\n"
    "Checks that TESTDATA (standard input when absent) matches the checktestdata PROGRAM, a file or a\n"
    "folder of .ctd files that must all match.\n"
    "  -w, --whitespace-ok  SPACE and NEWLINE match any non-empty run of blanks (space, tab, CR, LF),\n"
    "                       and blanks may end the data\n"
    "  -q, --quiet          say nothing when the data does not match\n"
    "      --validator      exit 42 when the data matches and 43 when not (an input validator's codes)\n"
    "  -h, --help           this text;  --version  the version\n"
    "Arguments after -- are an input validator's arguments: -w and --whitespace-ok among them apply,\n"
    "the others are ignored (a program cannot read them).\n"
    "Exit status: 0 the data matches, 1 it does not, 2 a broken program or a usage error.\n";

// Thrown for files that cannot be read and for folders without programs. It does not derive from
// std::exception, so main needs a separate handler for it.
struct broken {
    std::string what;
};

// Empty input gives an empty string, not an error: inserting no characters sets the fail bit of
// `s`, which is not tested here.
std::string read_all(std::istream& in, const std::string& name) {
    std::ostringstream s;
    s << in.rdbuf();
    if (in.bad()) throw broken{"cannot read " + name};
    return std::move(s).str();
}

std::string read_path(const std::string& path) {
    // Binary mode keeps CR and other bytes as they are in the file, so offsets count real bytes.
    std::ifstream in(path, std::ios::binary);
    if (!in) throw broken{"cannot open " + path + ": " + std::strerror(errno)};
    return read_all(in, path);
}

// Line and column (1-based, columns in bytes) of an offset.
std::pair<std::size_t, std::size_t> line_column(const std::string& d, std::size_t at) {
    // Counts only the newlines before `at`, so a newline itself belongs to the line it ends.
    const std::size_t line = 1 + static_cast<std::size_t>(std::count(d.begin(), d.begin() + static_cast<long>(at), '\n'));
    // At offset 0 there is nothing before; `at - 1` would wrap round and search the whole text.
    const std::size_t nl = at == 0 ? std::string::npos : d.rfind('\n', at - 1);
    return {line, nl == std::string::npos ? at + 1 : at - nl};
}

// The data line around `at`, printable, with a caret under it.
std::string context(const std::string& d, std::size_t at) {
    const std::size_t nl = at == 0 ? std::string::npos : d.rfind('\n', at - 1);
    std::size_t from = nl == std::string::npos ? 0 : nl + 1;
    // When `at` is on a newline or at the end of the data, `to` equals `at` and the caret lands
    // just after the text.
    std::size_t to = std::min(d.find('\n', at), d.size());
    // Long lines are cut to 40 bytes either side: offset 100 in a line of 300 bytes starting at 0
    // shows bytes 60 to 139.
    if (at > from + 40) from = at - 40;
    to = std::min(to, std::max(at, from) + 40);
    std::string line, caret;
    for (std::size_t i = from; i < to; ++i) {
        const unsigned char c = static_cast<unsigned char>(d[i]);
        std::string shown = c == '\t' ? "\\t" : c == '\r' ? "\\r" : (c < 0x20 || c >= 0x7f) ? "?" : std::string(1, static_cast<char>(c));
        // The caret moves by the width of what is shown, since a tab or CR takes two columns.
        if (i < at) caret += std::string(shown.size(), ' ');
        line += shown;
    }
    // The dots mark a cut on the right only, and not where the line simply ends.
    return "  " + line + (to < d.size() && d[to] != '\n' ? "..." : "") + "\n  " + caret + "^\n";
}

// A path that does not exist is no directory either, so it is returned as a file and read_path
// reports it.
std::vector<std::string> program_files(const std::string& path) {
    if (!fs::is_directory(path)) return {path};
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(path))
        if (e.path().extension() == ".ctd" && e.is_regular_file()) out.push_back(e.path().string());
    // Directory order is unspecified; sorting fixes which program is run, and so reported, first.
    std::sort(out.begin(), out.end());
    // Without this, main's loop would run zero times and accept whatever data it was given.
    if (out.empty()) throw broken{path + ": a folder with no .ctd file"};
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    bool quiet = false, validator = false;
    ctd::options opt;
    std::vector<std::string> positional;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--") {
            // Uses up the remaining arguments, so none of them can become positional or be refused
            // as unknown.
            for (++i; i < argc; ++i)
                if (std::string(argv[i]) == "-w" || std::string(argv[i]) == "--whitespace-ok") opt.whitespace_ok = true;
            break;
        }
        if (a == "-w" || a == "--whitespace-ok") opt.whitespace_ok = true;
        else if (a == "-q" || a == "--quiet") quiet = true;
        else if (a == "--validator") validator = true;
        else if (a == "-h" || a == "--help") {
            std::cout << usage;
            return 0;
        } else if (a == "--version") {
            std::cout << "checktestdata 1.0 (GMP " << gmp_version << ")\n";
            // A lone "-" is not an option: it becomes positional and is opened as a file of that
            // name.
            return 0;
        } else if (a.size() > 1 && a[0] == '-') {
            std::cerr << "checktestdata: unknown option " << a << " (--help lists them)\n";
            return 2;
        } else positional.push_back(a);
    }
    if (positional.empty() || positional.size() > 2) {
        std::cerr << usage;
        return 2;
    }
    // Only the two verdicts change with --validator; faults answer 2 either way.
    const int yes = validator ? 42 : 0, no = validator ? 43 : 1;
    // Declared outside the try so that the handler of program_error can name the program being
    // parsed or run.
    std::string file;
    try {
        // Read once, before any program, because standard input cannot be read again for the next
        // one.
        const std::string data = positional.size() == 2 ? read_path(positional[1]) : read_all(std::cin, "standard input");
        for (const std::string& path : program_files(positional[0])) {
            file = path;
            const ctd::program prog = ctd::parse(read_path(path));
            // The interpreter keeps a reference to `prog`, which therefore has to outlive it.
            ctd::interpreter run(prog, opt);
            ctd::mismatch why;
            if (run.run(data, why)) continue;
            if (!quiet) {
                const auto [line, column] = line_column(data, why.offset);
                std::cerr << "checktestdata: data " << line << ":" << column << ": " << why.reason << " (" << why.command
                          << " at " << path << ":" << why.command_at.line << ":" << why.command_at.column << ")\n"
                          << context(data, why.offset);
            }
            // The first program that does not match decides; later ones are not even parsed.
            return no;
        }
        return yes;
    } catch (const broken& b) {
        std::cerr << "checktestdata: " << b.what << "\n";
    } catch (const ctd::program_error& e) {
        std::cerr << "checktestdata: " << file << ":" << e.line << ":" << e.column << ": " << e.what() << "\n";
    } catch (const std::bad_alloc&) {
        std::cerr << "checktestdata: out of memory\n";
    } catch (const std::exception& e) {
        // Also takes the errors std::filesystem throws while a folder is listed, so it has to come
        // after the handler of std::bad_alloc, which shares this base.
        std::cerr << "checktestdata: " << e.what() << "\n";
    }
    // Reached from the handlers only; the try block itself returns on both verdicts.
    return 2;
}
