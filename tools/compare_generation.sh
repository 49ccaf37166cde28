#!/usr/bin/env bash
# Generates each package's data from its generators/generators.yaml twice, with the 2025-09
# verifier's `generate` and with `suite generate`, each on a copy of its own, and compares the two
# data/ trees file by file (contents, and the target of each link). Prints one line per package
# and the differences; exit status 1 when any differ.
# Usage: tools/compare_generation.sh PACKAGE_DIR...   (BT: the verifier's wrapper, default /tmp/verifiers/bt)
set -euo pipefail
[ $# -ge 1 ] || { echo "usage: tools/compare_generation.sh PACKAGE_DIR..." >&2; exit 2; }
cd "$(dirname "$0")/.."
suite=$(realpath build/bin/suite)
bt=${BT:-/tmp/verifiers/bt}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
listing() {  # one line per file of data/: its path and SHA-256, or its link's target
  (cd "$1/data" && find . \( -type f -o -type l \) | LC_ALL=C sort | while read -r f; do
     if [ -L "$f" ]; then echo "$f -> $(readlink "$f")"; else echo "$f $(sha256sum < "$f" | cut -c1-64)"; fi
   done)
}
status=0
for pkg in "$@"; do
  name=$(basename "$pkg")
  mkdir -p "$work/peer" "$work/suite"
  cp -r "$pkg" "$work/peer/$name" && rm -rf "$work/peer/$name/data"
  cp -r "$pkg" "$work/suite/$name" && rm -rf "$work/suite/$name/data"
  s0=$(date +%s.%N)
  (cd "$work/peer" && BT_CONFIG_HOME="$work/config" "$bt" generate --no-bar --problem "$name" >"$work/$name.peer.log" 2>&1) || true
  s1=$(date +%s.%N)
  "$suite" generate "$work/suite/$name" --out "$work/out" >"$work/$name.suite.log" 2>&1 || true
  s2=$(date +%s.%N)
  "$suite" generate "$work/suite/$name" --out "$work/out" >"$work/$name.again.log" 2>&1 || true
  s3=$(date +%s.%N)
  mkdir -p "$work/peer/$name/data" "$work/suite/$name/data"
  if diff <(listing "$work/peer/$name") <(listing "$work/suite/$name") >"$work/$name.diff"; then
    verdict="same"
  else
    verdict="DIFFERENT"; status=1
  fi
  printf '%s: %s; %s files; peer %.1f s, suite %.1f s, suite again %.2f s (%s)\n' "$name" "$verdict" \
    "$(listing "$work/suite/$name" | wc -l)" "$(awk "BEGIN{print $s1 - $s0}")" "$(awk "BEGIN{print $s2 - $s1}")" \
    "$(awk "BEGIN{print $s3 - $s2}")" "$(tail -n 1 "$work/$name.again.log")"
  sed 's/^/  /' "$work/$name.diff"
done
exit $status
