#!/usr/bin/env bash
# Generates a package's secret data from its manifest with built tools: each input, checked by the
# manifest's validator, and its .ans from the main solution (empty for an interactive task, whose
# judge reads the hidden data from the input); then rewrites checksums.txt (sha256 of every
# generated .in and .ans).
# Usage: tools/package_data.sh TASK [BIN_DIR]   (TASK: guess, overlap, radical, rotation; default build/bin)
set -euo pipefail
[ $# -ge 1 ] || { echo "usage: tools/package_data.sh TASK [BIN_DIR]" >&2; exit 2; }
cd "$(dirname "$0")/.."
pkg=$1/package
[ -f "$pkg/tests.yaml" ] || { echo "no manifest $pkg/tests.yaml" >&2; exit 2; }
bin=$(realpath "${2:-build/bin}")
key() { sed -n "s/^$1: *\([^ #]*\).*/\1/p" "$pkg/tests.yaml"; }
main=$(key main)
validator=$(key validator)
judge=$(key judge)
: > "$pkg/checksums.txt.new"
name=
while IFS= read -r line; do
  case "$line" in
    *"- name: "*) name=${line#*- name: } ;;
    *"generate: "*)
      read -r -a cmd <<< "${line#*generate: }"
      mkdir -p "$(dirname "$pkg/data/$name")"
      "$bin/${cmd[0]}" "${cmd[@]:1}" > "$pkg/data/$name.in"
      status=0
      "$bin/$validator" < "$pkg/data/$name.in" || status=$?
      [ "$status" = 42 ] || { echo "$name: invalid (validator exit $status)" >&2; exit 1; }
      if [ -n "$judge" ]; then : > "$pkg/data/$name.ans"
      else "$bin/$main" < "$pkg/data/$name.in" > "$pkg/data/$name.ans"; fi
      (cd "$pkg" && sha256sum "data/$name.in" "data/$name.ans") >> "$pkg/checksums.txt.new" ;;
  esac
done < "$pkg/tests.yaml"
mv "$pkg/checksums.txt.new" "$pkg/checksums.txt"
