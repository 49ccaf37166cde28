#!/usr/bin/env bash
# Exports every package (or the tasks named) in both versions of the format and has the two
# external package verifiers check them: the 2025-09 export with `bt`, the legacy one with
# `verifyproblem`. Each verifier runs every submission on every test, so a full run takes minutes.
#
#   tools/verify_export.sh [--bin DIR] [--out DIR] [--statements] [TASK...]
#
# --statements: problemtools also renders each legacy statement (its `problem2html`; the verifiers'
# set-up then installs LaTeX).
#
# The verifiers are looked for in this order: $VERIFIERS_HOME (a folder with `setup` and `check`),
# ../shared/verifiers beside the repository, then `bt` and `verifyproblem` on PATH. The data must
# be generated first (`build/bin/suite generate`). Exit status: 0 when every package is accepted,
# 1 when one is not, 2 when the verifiers or the suite are missing.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
bin=$root/build/bin
out=
statements=0
tasks=()
while (($#)); do
    case $1 in
        --bin) bin=$2; shift 2 ;;
        --out) out=$2; shift 2 ;;
        --statements) statements=1; shift ;;
        -h|--help) sed -n '2,14p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
        *) tasks+=("$1"); shift ;;
    esac
done

suite=$bin/suite
if [[ ! -x $suite ]]; then
    echo "verify_export: $suite not found; build first (cmake --build --preset release)" >&2
    exit 2
fi

verifiers=
for dir in "${VERIFIERS_HOME:-}" "$root/../shared/verifiers"; do
    if [[ -n $dir && -f $dir/setup && -f $dir/check ]]; then verifiers=$(cd "$dir" && pwd); break; fi
done
if [[ -z $verifiers ]] && ! { command -v bt && command -v verifyproblem; } >/dev/null; then
    echo "verify_export: package verifiers not found: no setup and check in \$VERIFIERS_HOME or" >&2
    echo "  $root/../shared/verifiers, and no bt and verifyproblem on PATH; nothing was checked" >&2
    exit 2
fi

[[ -n $out ]] || out=$(mktemp -d "${TMPDIR:-/tmp}/verify-export.XXXXXX")
for format in 2025-09 legacy; do
    mkdir -p "$out/$format"
    # A package that a version cannot express is refused by name; the others are still checked.
    (cd "$root" && "$suite" --bin "$bin" export "${tasks[@]}" --out "$out/$format" --format "$format") ||
        echo "verify_export: not every package was exported as $format (the reason is above)"
done
echo "verify_export: packages in $out/2025-09 and $out/legacy"

# A TASK may be a package's path: the export is named after its folder.
names=()
for t in "${tasks[@]}"; do names+=("$(basename "$t")"); done
# The folder names exported in one version ($1), for the check of that version alone.
exported() { for n in "${names[@]}"; do [[ -f $out/$1/$n/problem.yaml ]] && echo "$n"; done; }

if [[ -n $verifiers ]]; then
    flags=()
    ((statements)) && flags=(--statements)
    bash "$verifiers/setup" "${flags[@]}"
    ((${#names[@]})) || exec python3 "$verifiers/check" "${flags[@]}" "$out/2025-09" "$out/legacy"
    status=0
    mapfile -t new < <(exported 2025-09)
    mapfile -t old < <(exported legacy)
    ((${#new[@]} == 0)) || python3 "$verifiers/check" "${flags[@]}" "$out/2025-09" - "${new[@]}" || status=1
    ((${#old[@]} == 0)) || python3 "$verifiers/check" "${flags[@]}" - "$out/legacy" "${old[@]}" || status=1
    exit $status
fi

# The tools themselves: one package at a time, since they measure run times.
status=0
[[ ${#names[@]} -gt 0 ]] || for p in "$out/legacy"/*/problem.yaml; do names+=("$(basename "$(dirname "$p")")"); done
for task in "${names[@]}"; do
    echo "== $task: bt (2025-09)"
    [[ ! -f $out/2025-09/$task/problem.yaml ]] ||
        (cd "$out/2025-09" && bt validate --no-bar --problem "$task" && bt run --no-bar -aa --table --problem "$task") || status=1
    echo "== $task: verifyproblem (legacy)"
    [[ -f $out/legacy/$task/problem.yaml ]] || continue
    parts=(config data graders validators submissions)
    ((statements)) && parts+=(statement)
    verifyproblem "$out/legacy/$task" -p "${parts[@]}" \
        -t "$(cat "$out/legacy/$task/.timelimit")" || status=1
done
exit $status
