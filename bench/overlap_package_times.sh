#!/usr/bin/env bash
# CPU seconds, peak RSS and checker verdict of every overlap deliverable on every test of the
# package (run tools/package_data.sh overlap first). Each run is capped at CAP CPU seconds and the address
# space at MEM MiB (the package's memory limit), as a judge would.
# Usage: bench/overlap_package_times.sh [BIN_DIR [CAP [MEM]]]   (defaults build/bin, 12, 2048)
# Output, one line a run: test deliverable cpu_seconds peak_rss_mib exit_status verdict
set -uo pipefail
cd "$(dirname "$0")/.."
bin=$(realpath "${1:-build/bin}")
cap=${2:-12}
mem=${3:-2048}
pkg=overlap/package
deliverables=$(sed -n 's/^\(overlap_[a-z0-9_]*\):.*/\1/p' "$pkg/submissions.yaml")
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
for in in "$pkg"/data/sample/*.in "$pkg"/data/secret/*.in; do
  test=${in#"$pkg"/data/}
  test=${test%.in}
  for d in $deliverables; do
    (ulimit -t "$cap" -v $((mem * 1024)); exec /usr/bin/time -f '%U %S %M' -o "$scratch/time" "$bin/$d" < "$in" > "$scratch/out" 2> /dev/null)
    status=$?
    read -r user sys rss < <(tail -n 1 "$scratch/time")
    cpu=$(echo "$user + $sys" | bc)
    # Killed at the CPU cap: SIGXCPU (128 + 24) or the SIGKILL after it (128 + 9).
    if [ "$status" -eq 152 ] || [ "$status" -eq 137 ]; then verdict=TLE
    elif [ "$status" -ne 0 ]; then verdict=RTE
    else
      "$bin/overlap_checker" "$in" "${in%.in}.ans" "$scratch" < "$scratch/out" > /dev/null 2>&1
      case $? in 42) verdict=AC ;; 43) verdict=WA ;; *) verdict=JE ;; esac
    fi
    printf '%-26s %-26s %6.2f %6d %4d %s\n' "$test" "$d" "$cpu" $((rss / 1024)) "$status" "$verdict"
  done
done
