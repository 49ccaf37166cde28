// Isolation of one run, from the mechanisms this kernel offers: Landlock (it reads the system's
// folders, its own program and the files it is given, writes only its own folders, signals
// nothing outside itself), no privileges (an unprivileged user when the caller is root, else a
// user namespace of its own), no network (an empty network namespace), an optional scratch
// folder on a private tmpfs, and a memory cgroup that counts every page it holds (see cgroup.hpp).
// isolation_level() names what is in force. Probed once per process (a few forks).
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace support {

struct confinement {
    std::string program;             // may be executed and read; started from a descriptor
    std::vector<std::string> read;   // files or folders it may read
    std::vector<std::string> write;  // folders it may read and write, given to its user
    std::string cwd;                 // its working folder (default: the first write folder)
    // The first write folder becomes, for this run only, an empty tmpfs of at most this many bytes
    // (0: a folder on disk). It is gone when the run ends, so nothing it wrote can fill the disk.
    std::uint64_t private_scratch_bytes = 0;
};

// The users isolated runs have when the caller is root: no capabilities, each owns only its
// scratch. A confined run therefore reaches files by relative names from its working folder
// (which may lie below folders that only root can enter), by the descriptors it is given, or
// below folders that everyone may enter. Each run that is under way at the same time has a user
// of its own from this range (the same id as its group), so that no run can reach another's
// processes (limits, priorities, signals); a suite holds each id it uses until it ends, so two
// suites side by side never share one, and takes only ids that no account and no process has.
constexpr uid_t sandbox_uid = 62000;
constexpr uid_t sandbox_uids = 1000;  // 62000 .. 62999

// One id of that range, held by this run; back to this process's pool when it ends.
class run_user {
public:
    run_user();  // throws std::runtime_error when the whole range is taken
    run_user(const run_user&) = delete;
    run_user& operator=(const run_user&) = delete;
    ~run_user();
    uid_t id() const { return id_; }

private:
    uid_t id_;
};

// Mechanisms that may be turned off, to test the fallbacks or to work round a kernel that
// misbehaves. Off before the first run; a mechanism the kernel lacks is off anyway.
struct isolation_mechanisms {
    bool landlock = true, user = true, network = true, tmpfs = true, cgroup = true, ipc = true, pids = true, pid = true;
};
// "landlock,user,network,tmpfs,cgroup,ipc,pids,pid" (any of them, comma-separated): those are turned off.
// Throws std::invalid_argument on an unknown name.
void turn_off_isolation(const std::string& names);
isolation_mechanisms isolation_in_force();  // what the kernel offers, less what was turned off

// A test aid: the sandbox runs as if the kernel had at most this Landlock ABI (0: none), so that
// the fallbacks of older kernels can be tried on a newer one.
constexpr const char* landlock_abi_variable = "TASKPREP_LANDLOCK_ABI";
int kernel_landlock_abi();  // the kernel's Landlock ABI, 0 when it has none
int landlock_abi();         // the ABI the sandbox uses: the kernel's, or lower by landlock_abi_variable
std::string isolation_level();  // one line for a run's header, naming every mechanism in force

// Built in the parent; applied in the child between fork and exec with system calls only.
struct prepared_confinement {
    int abi = 0;
    std::uint64_t handled = 0, scoped = 0, handled_net = 0;
    std::vector<std::string> paths;
    std::vector<std::uint64_t> rights;  // one per path
    std::string cwd;
    int unshare_flags = 0;
    bool change_user = false;   // root: becomes run_uid
    uid_t run_uid = sandbox_uid;  // its user and group when the caller is root
    std::shared_ptr<const run_user> user;  // holds run_uid for as long as the run is under way
    bool map_user = false;      // not root: maps its own ids in a new user namespace
    uid_t uid = 0;              // the caller's ids, for the maps
    gid_t gid = 0;
    std::vector<std::string> owned;  // the write folders, given to the run's user
    std::string scratch;          // the first write folder
    std::string scratch_options;  // tmpfs mount options for the first write folder; empty: none
    std::string uid_map, gid_map;
};
prepared_confinement prepare_confinement(const confinement& c);
// The two halves of applying it, 0 on success, else an errno value; `step` names what failed.
// The namespaces (and the maps and scratch of the new ones) come first: with a PID namespace the
// process that enters them starts the run's init and the run itself, which then restricts itself.
int enter_namespaces(const prepared_confinement& p, const char*& step);
int restrict_self(const prepared_confinement& p, const char*& step);

}  // namespace support
