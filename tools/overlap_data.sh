#!/usr/bin/env bash
# Generates the overlap package's secret data from its manifest with built tools, writes each
# .ans with the main solution, and rewrites checksums.txt (sha256 of every generated .in and .ans).
# Usage: tools/overlap_data.sh [BIN_DIR]   (default build/bin)
set -euo pipefail
cd "$(dirname "$0")/.."
bin=$(realpath "${1:-build/bin}")
pkg=overlap/package
main=$(sed -n 's/^main: *\([^ #]*\).*/\1/p' "$pkg/tests.yaml")
: > "$pkg/checksums.txt.new"
name=
while IFS= read -r line; do
  case "$line" in
    *"- name: "*) name=${line#*- name: } ;;
    *"generate: "*)
      read -r -a cmd <<< "${line#*generate: }"
      mkdir -p "$(dirname "$pkg/data/$name")"
      "$bin/${cmd[0]}" "${cmd[@]:1}" > "$pkg/data/$name.in"
      "$bin/$main" < "$pkg/data/$name.in" > "$pkg/data/$name.ans"
      (cd "$pkg" && sha256sum "data/$name.in" "data/$name.ans") >> "$pkg/checksums.txt.new" ;;
  esac
done < "$pkg/tests.yaml"
mv "$pkg/checksums.txt.new" "$pkg/checksums.txt"
