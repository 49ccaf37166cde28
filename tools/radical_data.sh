#!/usr/bin/env bash
# Generates the radical package's secret data from its manifest with built tools, checks each
# input with the validator, writes each .ans with the main solution, and rewrites checksums.txt
# (sha256 of every generated .in and .ans).
# Usage: tools/radical_data.sh [BIN_DIR]   (default build/bin)
set -euo pipefail
cd "$(dirname "$0")/.."
bin=$(realpath "${1:-build/bin}")
pkg=radical/package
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
      status=0
      "$bin/radical_validator" < "$pkg/data/$name.in" || status=$?
      [ "$status" = 42 ] || { echo "$name: invalid (validator exit $status)" >&2; exit 1; }
      "$bin/$main" < "$pkg/data/$name.in" > "$pkg/data/$name.ans"
      (cd "$pkg" && sha256sum "data/$name.in" "data/$name.ans") >> "$pkg/checksums.txt.new" ;;
  esac
done < "$pkg/tests.yaml"
mv "$pkg/checksums.txt.new" "$pkg/checksums.txt"
