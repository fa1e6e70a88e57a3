#!/usr/bin/env bash
#SBATCH --job-name=pixtimer
#SBATCH --array=0-3
#SBATCH --nodes=1
#SBATCH --ntasks=1
#SBATCH --exclusive
#SBATCH --output=pixtimer-%A_%a.out
#
# PIXTIMER on the nodes of a Slurm cluster: each task of the job array runs the benchmark alone on its node
# (--exclusive: no other job shares the node while it is timed) and gathers the node's results log, run record,
# console output and description into COLLECT/<node>/<stamp>-<job>_<task>/, the layout of fleet/pixtimer.yml, so
# that `pixtimer-results fleet COLLECT/*` tables them together. COLLECT must be on a file system the nodes share.
#
#   sbatch --array=0-7 fleet/pixtimer.sbatch                 # eight timings, each on whichever node is free
#   for node in $(sinfo -hN -o %N | sort -u); do sbatch --array=0 -w "$node" fleet/pixtimer.sbatch; done
#   sbatch fleet/pixtimer.sbatch S 10 P 5 E 0               # the benchmark's command line (default S 3 P 5 E 0)
#
# Environment (sbatch passes the submitter's on by default):
#   PIXTIMER_COLLECT  where the gatherings go (default: collected/ in the folder sbatch was run from)
#   PIXTIMER          the program (default: pixtimer on PATH)
#   PIXTIMER_LABEL    the node's name in the fleet table (default: its Slurm node name)
#
# The task's exit code is the benchmark's; a task that cannot run it leaves failure.txt saying why.
set -uo pipefail

collect=${PIXTIMER_COLLECT:-${SLURM_SUBMIT_DIR:-$PWD}/collected}
program=${PIXTIMER:-pixtimer}
node=${SLURMD_NODENAME:-$(hostname -s)}
job=${SLURM_ARRAY_JOB_ID:-${SLURM_JOB_ID:-0}}_${SLURM_ARRAY_TASK_ID:-0}
stamp=$(date -u +%Y%m%dT%H%M%SZ)
args=("$@")
((${#args[@]})) || args=(S 3 P 5 E 0)

# mkdir without -p at the last level: a folder made before is never written into.
dest=$collect/$node/$stamp-$job
mkdir -p -- "$collect/$node" && mkdir -- "$dest" || {
    echo "pixtimer.sbatch: cannot make $dest" >&2
    exit 1
}

# json STRING: STRING as a JSON string; control bytes as \u00XX, so that no byte of a name can break the file.
json() {
    local s=$1 out='' c i
    for ((i = 0; i < ${#s}; i++)); do
        c=${s:i:1}
        case $c in
        '"') out+='\"' ;;
        '\') out+='\\' ;;
        [[:cntrl:]]) printf -v c '\\u%04x' "'$c" && out+=$c ;;
        *) out+=$c ;;
        esac
    done
    printf '"%s"' "$out"
}
# json_or_null STRING: null for an empty string.
json_or_null() {
    if [ -n "$1" ]; then json "$1"; else printf null; fi
}

failed() {
    echo "$*" >"$dest/failure.txt"
    echo "pixtimer.sbatch: $node: $*" >&2
}

if ! found=$(command -v "$program"); then
    failed "pixtimer not found on this node ($program)"
    exit 1
fi
scratch=$(mktemp -d "${TMPDIR:-/tmp}/pixtimer.XXXXXX") || {
    failed "cannot make a scratch folder"
    exit 1
}
trap 'rm -rf "$scratch"' EXIT

load_before=$(cat /proc/loadavg 2>/dev/null)
(cd "$scratch" && PIXTIMER_DISPLAY=none "$found" "${args[@]}" </dev/null >stdout.txt 2>stderr.txt)
code=$?

sha256='{'
for file in VideoLOG.txt VideoLOG.txt.jsonl; do
    [ -f "$scratch/$file" ] || continue
    cp -- "$scratch/$file" "$dest/$file"
    [ "$sha256" = '{' ] || sha256+=', '
    sha256+="$(json "$file"): $(json "$(sha256sum <"$scratch/$file" | cut -d' ' -f1)")"
done
sha256+='}'
cp -- "$scratch/stdout.txt" "$scratch/stderr.txt" "$dest/"

cpu=$(sed -n 's/^model name[[:space:]]*:[[:space:]]*//p' /proc/cpuinfo | head -1)
memory_kb=$(sed -n 's/^MemTotal:[[:space:]]*\([0-9]*\).*/\1/p' /proc/meminfo)
os=$(. /etc/os-release 2>/dev/null && echo "${NAME:-} ${VERSION_ID:-}")
virtualisation=$(systemd-detect-virt 2>/dev/null || true)
[ "$virtualisation" != none ] || virtualisation=
args_json=
for a in "${args[@]}"; do args_json+="${args_json:+, }$(json "$a")"; done
cat >"$dest/facts.json" <<EOF
{
    "inventory_name": $(json "$node"),
    "label": $(json_or_null "${PIXTIMER_LABEL:-}"),
    "hostname": $(json "$(hostname)"),
    "cpu": $(json_or_null "$cpu"),
    "cores": $(nproc),
    "memory_mb": ${memory_kb:+$((memory_kb / 1024))}${memory_kb:-null},
    "kernel": $(json "$(uname -srm)"),
    "os": $(json "${os% }"),
    "virtualisation": $(json "$virtualisation"),
    "load_before": $(json "$load_before"),
    "gathered": $(json "$stamp"),
    "program": $(json "$found"),
    "args": [$args_json],
    "exit_code": $code,
    "sha256": $sha256,
    "slurm_job": $(json "$job")
}
EOF
[ "$code" = 0 ] || failed "pixtimer exited with $code: $(tail -c 300 "$scratch/stderr.txt")"
exit "$code"
