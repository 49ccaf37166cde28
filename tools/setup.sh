#!/usr/bin/env bash
# The project's one install step: the Debian packages it builds, tests and runs with, installed
# only when missing. Costs one dpkg query per package when nothing is missing.
# Usage: tools/setup.sh [--dry-run] [--languages all|LANG,LANG...]
#   --dry-run: say what is missing and what would run
#   --languages: also the compilers and interpreters of more languages of packages' programs
set -euo pipefail

# The list of packages, in one place: the README's commands and CI call this script.
packages=(cmake ninja-build g++ libgtest-dev googletest libbenchmark-dev libyaml-cpp-dev libcli11-dev
          nlohmann-json3-dev pkg-config libmd4c-dev libmd4c-html0-dev python3 libgmp-dev libssl-dev
          pypy3  # Python 3 programs of packages run on PyPy3, as judges run them
          slurm-wlm munge)  # slurm-wlm, munge: the one-node cluster of tools/slurm_cluster.sh

# The languages beyond C, C++, Python 3 and Java, by the format's code (the suite's language
# table names the same packages when it lists a program as skipped).
declare -A language_packages=(
  [bash]="bash" [cobol]="gnucobol" [fortran]="gfortran" [csharp]="mono-mcs mono-runtime libmono-system-numerics4.0-cil"
  [go]="gccgo" [haskell]="ghc" [javascript]="nodejs" [kotlin]="kotlin" [ocaml]="ocaml-nox"
  [pascal]="fp-compiler" [php]="php-cli" [ruby]="ruby" [rust]="rustc" [scala]="scala")

dry_run=0
while [ $# -gt 0 ]; do
  case "$1" in
    --dry-run) dry_run=1 ;;
    --languages|--languages=*)
      if [ "$1" = --languages ]; then
        [ $# -ge 2 ] || { echo "setup: --languages needs all or a comma list" >&2; exit 2; }
        wanted=$2; shift
      else
        wanted=${1#--languages=}
      fi
      [ "$wanted" = all ] && wanted=$(printf '%s,' "${!language_packages[@]}")
      IFS=, read -ra names <<< "$wanted"
      for l in "${names[@]}"; do
        [ -n "$l" ] || continue
        [ -n "${language_packages[$l]:-}" ] ||
          { echo "setup: unknown language '$l' (known: $(printf '%s\n' "${!language_packages[@]}" | sort | tr '\n' ' '))" >&2; exit 2; }
        read -ra more <<< "${language_packages[$l]}"
        packages+=("${more[@]}")
      done ;;
    *) echo "setup: unknown argument '$1' (usage: tools/setup.sh [--dry-run] [--languages all|LANG,...])" >&2; exit 2 ;;
  esac
  shift
done

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

by_hand="apt-get install --no-install-recommends ${missing[*]}"
echo "setup: missing packages: ${missing[*]}"
if [ "$(id -u)" -ne 0 ]; then
  if command -v sudo >/dev/null 2>&1 && sudo -n true 2>/dev/null; then
    as_root=(sudo -n env DEBIAN_FRONTEND=noninteractive)
  else
    echo "setup: not root and no password-less sudo: install them as root with: $by_hand" >&2
    exit 1
  fi
else
  as_root=(env DEBIAN_FRONTEND=noninteractive)
fi
if [ $dry_run -eq 1 ]; then
  echo "setup: would run: ${as_root[*]} apt-get update"
  echo "setup: would run: ${as_root[*]} apt-get install -y --no-install-recommends ${missing[*]}"
  exit 0
fi
echo "setup: installing them with apt-get"
if ! "${as_root[@]}" apt-get update -qq; then
  echo "setup: cannot read Debian's package archive (apt-get update failed): install them with: $by_hand" >&2
  exit 1
fi
if ! "${as_root[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null; then
  echo "setup: apt-get install failed: install them with: $by_hand" >&2
  exit 1
fi
echo "setup: installed ${missing[*]}"
