// tools/setup.sh on a table of package states: which packages it finds missing, what it runs or
// would run, and what it says when it cannot install. dpkg-query, id, sudo and apt-get are fakes
// on PATH that read their answers from the environment and log their calls.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "support/process.hpp"

namespace {

namespace fs = std::filesystem;

// Name and bash body of each fake. dpkg-query looks for its last argument, `${!#}`, in the
// installed list. sudo fails unless FAKE_SUDO is 1, else drops its first argument and executes the
// rest, so apt-get is still the fake. apt-get logs each call, and its `update` exits with the
// chosen status.
const char* const fakes[][2] = {
    {"dpkg-query", "for p in $FAKE_INSTALLED; do [ \"$p\" = \"${!#}\" ] && { printf 'install ok installed'; exit 0; }; done; exit 1"},
    {"id", "echo \"$FAKE_UID\""},
    {"sudo", "[ \"$FAKE_SUDO\" = 1 ] || exit 1; shift; exec \"$@\""},
    {"apt-get", "echo \"apt-get $*\" >> \"$FAKE_LOG\"; [ \"$1\" = update ] && exit \"${FAKE_UPDATE_STATUS:-0}\"; exit 0"},
};

// Every package of the script's list, from the script itself.
std::string all_packages() {
    std::ifstream in(SOURCE_ROOT "/tools/setup.sh");
    std::ostringstream text;
    text << in.rdbuf();
    const std::string s = text.str();
    // The 10 is the length of `packages=(`, so `from` is the first character inside the
    // parentheses; the list ends at the next `)`.
    const auto from = s.find("packages=(") + 10;
    std::istringstream list(s.substr(from, s.find(')', from) - from));
    std::string all;
    // Joins the names with single blanks whatever line breaks the script uses, which lets the test
    // search for two neighbouring names.
    for (std::string p; list >> p;) all += (all.empty() ? "" : " ") + p;
    return all;
}

// The finished run and the apt-get calls it logged, one per line.
struct outcome {
    support::process_outcome r;
    std::string log;
};

// Builds the fakes in a fresh folder, runs the script once against them and removes the folder
// again.
outcome setup(const std::string& installed, int uid, bool sudo, int update_status, bool dry_run) {
    // The process id keeps test processes running at the same time out of each other's folder.
    const fs::path dir = fs::temp_directory_path() / ("setup-test-" + std::to_string(getpid()));
    fs::create_directories(dir);
    for (const auto& [name, body] : fakes) {
        // The temporary stream closes at the end of the statement, so the script is completely
        // written before it is run.
        std::ofstream(dir / name) << "#!/bin/bash\n" << body << "\n";
        fs::permissions(dir / name, fs::perms::owner_all);
    }
    fs::remove(dir / "log");
    support::run_options o;
    // The fakes' folder comes first in PATH and hides the real commands, while /usr/bin and /bin
    // still supply the rest. The installed list is quoted because it contains blanks.
    o.args = {"-c", std::string("PATH=") + dir.string() + ":/usr/bin:/bin FAKE_INSTALLED='" + installed +
                        "' FAKE_UID=" + std::to_string(uid) + " FAKE_SUDO=" + (sudo ? "1" : "0") +
                        " FAKE_UPDATE_STATUS=" + std::to_string(update_status) + " FAKE_LOG=" + (dir / "log").string() +
                        " bash " SOURCE_ROOT "/tools/setup.sh" + (dry_run ? " --dry-run" : "")};
    outcome out{support::run("/bin/bash", "", o), ""};
    // A run that never calls apt-get leaves no log file, and the text then stays empty.
    std::ifstream log(dir / "log");
    std::ostringstream s;
    s << log.rdbuf();
    out.log = s.str();
    fs::remove_all(dir);
    return out;
}

TEST(SetupScript, InstallsOnlyWhatIsMissingOrSaysWhy) {
    const std::string all = all_packages();
    // Needed before the erase below, which would throw if the two names were not found side by
    // side.
    ASSERT_NE(all.find("libyaml-cpp-dev libcli11-dev"), std::string::npos) << all;
    const std::string missing = "libyaml-cpp-dev libcli11-dev";  // two libraries: the rest is there
    std::string most = all;
    // The blanks around the pair remain, which does no harm because the fake dpkg-query splits the
    // list on whitespace.
    most.erase(most.find(missing), missing.size());
    // Dry runs expect an empty log, as they print the commands without calling them. In the last
    // row `update` exits 100, the script must exit 1, and the log must end there without an
    // install call.
    const struct {
        const char* what;
        std::string installed;
        int uid;
        bool sudo, dry_run;
        int update_status, status;
        std::string out, err, log;
    } rows[] = {
        {"all there", all, 0, false, false, 0, 0, "", "", ""},
        {"all there, not root", all, 1000, false, false, 0, 0, "", "", ""},
        {"root, dry run", most, 0, false, true, 0, 0,
         "setup: missing packages: " + missing + "\nsetup: would run: env DEBIAN_FRONTEND=noninteractive apt-get update\n"
         "setup: would run: env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends " + missing + "\n",
         "", ""},
        {"root", most, 0, false, false, 0, 0,
         "setup: missing packages: " + missing + "\nsetup: installing them with apt-get\nsetup: installed " + missing + "\n", "",
         "apt-get update -qq\napt-get install -y -qq --no-install-recommends " + missing + "\n"},
        {"sudo, dry run", most, 1000, true, true, 0, 0,
         "setup: missing packages: " + missing + "\nsetup: would run: sudo -n env DEBIAN_FRONTEND=noninteractive apt-get update\n"
         "setup: would run: sudo -n env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends " + missing + "\n",
         "", ""},
        {"not root, no sudo", most, 1000, false, false, 0, 1, "setup: missing packages: " + missing + "\n",
         "setup: not root and no password-less sudo: install them as root with: apt-get install --no-install-recommends " +
             missing + "\n",
         ""},
        {"no archive", most, 0, false, false, 100, 1,
         "setup: missing packages: " + missing + "\nsetup: installing them with apt-get\n",
         "setup: cannot read Debian's package archive (apt-get update failed): install them with: apt-get install "
         "--no-install-recommends " + missing + "\n",
         "apt-get update -qq\n"},
    };
    for (const auto& row : rows) {
        const outcome got = setup(row.installed, row.uid, row.sudo, row.update_status, row.dry_run);
        EXPECT_TRUE(got.r.exited(row.status)) << row.what << ": " << got.r.describe() << "\n" << got.r.err;
        // Output, errors and log are compared whole, so an extra line fails a row as much as a
        // missing one.
        EXPECT_EQ(got.r.out, row.out) << row.what;
        EXPECT_EQ(got.r.err, row.err) << row.what;
        EXPECT_EQ(got.log, row.log) << row.what;
    }
}

}  // namespace
