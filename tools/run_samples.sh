#!/usr/bin/env bash
# Builds the release tree and runs every built deliverable on its task's sample inputs,
# printing one row per run: status, and whether the output equals the sample answer.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --preset release >/dev/null
cmake --build --preset release >/dev/null
bin=build/bin
printf '%-30s %-12s %-8s %s\n' deliverable sample status "identical to sample .ans"
while read -r d; do
  [ -n "$d" ] || continue
  task=${d%%_*}
  for in in "$task"/package/data/sample/*.in; do
    [ -e "$in" ] || continue
    ans=${in%.in}.ans
    if [ "$task" = guess ]; then
      [ -x "$bin/guess_judge" ] || continue
      fb=$(mktemp -d); fifo=$fb/pipe; mkfifo "$fifo"
      set +e
      timeout 10 "$bin/$d" < "$fifo" | timeout 10 "$bin/guess_judge" "$in" "$ans" "$fb" > "$fifo"
      rc=${PIPESTATUS[1]}
      set -e
      verdict=$([ "$rc" = 42 ] && echo accepted || echo "rejected ($rc)")
      printf '%-30s %-12s %-8s %s\n' "$d" "$(basename "$in")" "judge" "$verdict"
      rm -rf "$fb"
      continue
    fi
    set +e
    out=$(timeout 20 "$bin/$d" < "$in" 2>/dev/null)
    rc=$?
    set -e
    same=no
    [ -f "$ans" ] && [ "$out" = "$(cat "$ans")" ] && same=yes
    printf '%-30s %-12s %-8s %s\n' "$d" "$(basename "$in")" "exit $rc" "$same"
  done
done < build/deliverables.txt
