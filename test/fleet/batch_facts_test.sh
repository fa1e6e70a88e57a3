#!/usr/bin/env bash
# The Slurm batch script run as a plain process, outside Slurm, as a task would run it: bytes that are not UTF-8 in
# the node's name, the label and the command line still leave a facts.json that is JSON and that the results program
# reads; a log named by L is gathered as VideoLOG.txt, and an L that names a path is refused before the run.
# usage: batch_facts_test.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
build=$(cd "$1" && pwd)
script=$(cd "$2" && pwd)/fleet/pixtimer.sbatch
command -v python3 >/dev/null || { echo "skipped: python3 is not installed"; exit 77; }
[ -x "$build/pixtimer" ] || { echo "skipped: no pixtimer in $build"; exit 77; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail=0
problem() {
    echo "$*" >&2
    fail=1
}

# A lone byte of a UTF-8 sequence's middle, a surrogate's form, a cut sequence, a control byte and a quote.
node=$'node-\xff'
label=$'Desk \xe9t\xc3\xa9 \xed\xa0\x80\x01"\\'
log=$'my\xfelog.txt'
(cd "$work" && env SLURMD_NODENAME="$node" SLURM_JOB_ID=7 PIXTIMER="$build/pixtimer" PIXTIMER_COLLECT="$work/collected" \
    PIXTIMER_LABEL="$label" bash "$script" S 1 P 1 C 16 E 0 L " $log and words after it" >"$work/task.out" 2>&1) ||
    problem "the task failed: $(cat "$work/task.out")"
gathering=("$work/collected/$node"/*)
python3 - "${gathering[0]}" <<'PY' || fail=1
import hashlib, json, sys
folder = sys.argv[1]
problems = []
try:
    facts = json.loads(open(f"{folder}/facts.json", "rb").read().decode("utf-8"))
except (OSError, ValueError) as e:
    print(f"facts.json is not UTF-8 JSON: {e}", file=sys.stderr)
    sys.exit(1)
wanted = {
    "inventory_name": "node-\ufffd",
    "label": 'Desk \ufffdt\u00e9 \ufffd\ufffd\ufffd\x01"\\',
    "args": ["S", "1", "P", "1", "C", "16", "E", "0", "L", " my\ufffdlog.txt and words after it"],
    "exit_code": 0,
}
for key, want in wanted.items():
    if facts.get(key) != want:
        problems.append(f"facts {key} is {facts.get(key)!r}, not {want!r}")
if sorted(facts["sha256"]) != ["VideoLOG.txt", "VideoLOG.txt.jsonl"]:
    problems.append(f"checksums of {sorted(facts['sha256'])}, not of the log L named and its record")
for name, digest in facts["sha256"].items():
    if hashlib.sha256(open(f"{folder}/{name}", "rb").read()).hexdigest() != digest:
        problems.append(f"{name} differs from the one the run wrote")
for p in problems:
    print(p, file=sys.stderr)
sys.exit(1 if problems else 0)
PY

# The results program names the machine by its label, every byte it could not read shown as U+FFFD.
if [ -x "$build/pixtimer-results" ]; then
    code=0
    "$build/pixtimer-results" fleet "$work/collected" >"$work/fleet.out" 2>"$work/fleet.err" || code=$?
    [ $code = 0 ] || problem "fleet exited $code: $(cat "$work/fleet.err")"
    grep -qF "* Desk $(printf '\xef\xbf\xbd')t" "$work/fleet.out" || problem "fleet: $(cat "$work/fleet.out")"
fi

# An L that reaches outside the run's folder: refused, said in failure.txt, nothing run.
for path in ../outside.txt "$work/absolute.txt" . ''; do
    rm -rf "$work/collected"
    if (cd "$work" && env SLURMD_NODENAME=refused PIXTIMER="$build/pixtimer" PIXTIMER_COLLECT="$work/collected" \
        bash "$script" S 1 P 1 C 16 E 0 L "$path" >"$work/task.out" 2>&1); then
        problem "L '$path': the task succeeded"
    fi
    grep -qsF "names the log '$path', but the log is gathered from the run's own folder" \
        "$work"/collected/refused/*/failure.txt || problem "L '$path': no failure.txt says why: $(cat "$work/task.out")"
    [ ! -e "$work/collected/refused"/*/stdout.txt ] || problem "L '$path': the benchmark ran"
done
[ ! -e "$work/outside.txt" ] && [ ! -e "$work/absolute.txt" ] || problem "a log was written outside the run's folder"

[ $fail = 0 ] || exit 1
echo "batch script: facts.json valid with bytes that are not UTF-8, the log L names gathered, paths refused"
