#!/usr/bin/env bash
# A one-node Slurm cluster on this machine, for development and the cluster tests: munged,
# slurmctld and slurmd with every key, configuration, pid, log and state file in one folder;
# nothing in /etc is touched (clients find the cluster through SLURM_CONF). Starts in seconds.
#
# Usage: tools/slurm_cluster.sh start [DIR]   start (DIR: default a new temporary folder); prints
#                                              the folder, then `export SLURM_CONF=DIR/slurm.conf`
#        tools/slurm_cluster.sh stop DIR       stop the daemons this script started there, by pid
#        tools/slurm_cluster.sh stopctl DIR    stop only slurmctld (to test an unreachable cluster)
#        tools/slurm_cluster.sh status DIR     exit 0 when the node takes jobs
# Needs root (slurmd runs jobs as their users) and the Debian packages slurm-wlm and munge.
set -euo pipefail

die() { echo "slurm_cluster: $*" >&2; exit 1; }

# A TCP port nobody listens on: several clusters (other developers, parallel tests) may run at once.
# Below the kernel's ephemeral range (from 32768 by default), where outgoing connections take theirs.
free_port() {
  local p
  for _ in $(seq 50); do
    p=$((10000 + RANDOM % 22000))
    if ! (exec 3<>"/dev/tcp/127.0.0.1/$p") 2>/dev/null; then echo "$p"; return; fi
  done
  die "no free TCP port found"
}

# Ends the daemon of one pid file, if it still runs; waits for it to go (at most 10 s).
stop_pidfile() {
  local f=$1 pid
  [ -s "$f" ] || return 0
  pid=$(cat "$f")
  [[ "$pid" =~ ^[0-9]+$ ]] || return 0
  kill "$pid" 2>/dev/null || return 0
  for _ in $(seq 100); do kill -0 "$pid" 2>/dev/null || return 0; sleep 0.1; done
  kill -KILL "$pid" 2>/dev/null || true
}

stop() {
  local dir=$1
  [ -f "$dir/slurm.conf" ] || die "$dir: not a cluster folder of this script"
  # Jobs first (slurmd ends their steps), then the controller, then authentication.
  stop_pidfile "$dir/slurmd.pid"
  stop_pidfile "$dir/slurmctld.pid"
  stop_pidfile "$dir/munged.pid"
}

write_conf() {
  local dir=$1 host=$2
  cat >"$dir/slurm.conf" <<EOF
# One-node development cluster written by tools/slurm_cluster.sh.
ClusterName=suite-dev
SlurmctldHost=$host(127.0.0.1)
SlurmctldPort=$(free_port)
SlurmdPort=$(free_port)
SlurmUser=root
SlurmdUser=root
AuthType=auth/munge
CredType=cred/munge
AuthInfo=socket=$dir/munge.socket
StateSaveLocation=$dir/state
SlurmdSpoolDir=$dir/spool
SlurmctldPidFile=$dir/slurmctld.pid
SlurmdPidFile=$dir/slurmd.pid
SlurmctldLogFile=$dir/slurmctld.log
SlurmdLogFile=$dir/slurmd.log
PlugStackConfig=$dir/plugstack.conf
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
JobAcctGatherType=jobacct_gather/none
AccountingStorageType=accounting_storage/none
JobCompType=jobcomp/none
MpiDefault=none
SelectType=select/cons_tres
SelectTypeParameters=CR_CPU
ReturnToService=2
SchedulerType=sched/backfill
# Start queued jobs as soon as a CPU frees (the defaults wait up to 3 s between rounds).
SchedulerParameters=batch_sched_delay=0,sched_min_interval=0,defer_batch=0
MessageTimeout=5
SlurmdTimeout=30
InactiveLimit=0
KillWait=5
MinJobAge=300
MaxArraySize=100001
MaxJobCount=200000
NodeName=$host NodeAddr=127.0.0.1 CPUs=2 State=UNKNOWN
PartitionName=debug Nodes=ALL Default=YES MaxTime=INFINITE State=UP OverSubscribe=NO
EOF
  : >"$dir/plugstack.conf"
}

# False once a daemon of the folder has written its pid and gone: a controller that could not bind
# its port has, and a node answering then would be another cluster's.
none_gone() {
  local f
  for f in munged slurmctld slurmd; do
    if [ -s "$dir/$f.pid" ] && ! kill -0 "$(cat "$dir/$f.pid")" 2>/dev/null; then return 1; fi
  done
}

# Waits until the node is idle (takes jobs), at most $1 tenths of a second.
wait_idle() {
  local tenths=$1
  for _ in $(seq "$tenths"); do
    [ -z "${dir:-}" ] || none_gone || return 1
    if sinfo -h -o '%t' 2>/dev/null | grep -qx 'idle\|mix\|alloc'; then return 0; fi
    sleep 0.1
  done
  return 1
}

start() {
  local dir=${1:-}
  [ "$(id -u)" -eq 0 ] || die "needs root (slurmd runs each job as its user)"
  for b in munged mungekey slurmctld slurmd sinfo; do
    command -v "$b" >/dev/null 2>&1 || die "$b not found: install slurm-wlm and munge (tools/setup.sh)"
  done
  if [ -z "$dir" ]; then dir=$(mktemp -d "${TMPDIR:-/tmp}/slurm-cluster.XXXXXX"); fi
  mkdir -p "$dir/state" "$dir/spool"
  chmod 0700 "$dir"
  dir=$(cd "$dir" && pwd)
  echo "$dir"  # first, so that a caller can stop what did start even when the start fails
  local host
  host=$(hostname -s)
  rm -f "$dir/munge.key"
  mungekey --create --keyfile="$dir/munge.key" >/dev/null
  chmod 0400 "$dir/munge.key"
  write_conf "$dir" "$host"
  export SLURM_CONF=$dir/slurm.conf
  # A failure past this point stops what did start.
  trap 'stop "$dir" || true' ERR
  munged --force --key-file="$dir/munge.key" --socket="$dir/munge.socket" --pid-file="$dir/munged.pid" \
    --log-file="$dir/munged.log" --seed-file="$dir/munged.seed" </dev/null
  # -i: ignore any saved state of an earlier cluster in this folder.
  slurmctld -i -f "$dir/slurm.conf" </dev/null >/dev/null 2>&1
  slurmd -f "$dir/slurm.conf" </dev/null >/dev/null 2>&1
  if ! wait_idle 300; then
    stop "$dir"
    trap - ERR
    die "the node did not come up within 30 s; logs in $dir (slurmctld.log, slurmd.log, munged.log)"
  fi
  trap - ERR
  echo "export SLURM_CONF=$dir/slurm.conf"
}

cmd=${1:-}
case "$cmd" in
  start) start "${2:-}" ;;
  stop) [ -n "${2:-}" ] || die "stop needs the cluster folder"; stop "$2" ;;
  stopctl) [ -n "${2:-}" ] || die "stopctl needs the cluster folder"; stop_pidfile "$2/slurmctld.pid" ;;
  status)
    [ -n "${2:-}" ] || die "status needs the cluster folder"
    SLURM_CONF=$2/slurm.conf wait_idle 1 ;;
  *) die "usage: $0 start [DIR] | stop DIR | stopctl DIR | status DIR" ;;
esac
