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
# The task's exit code is the benchmark's; a task that cannot run it leaves failure.txt saying why. An L in the
# benchmark's command line names a plain file (no /, not . or ..), written in the run's own folder and gathered as
# VideoLOG.txt; a path is refused.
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

# json STRING: STRING as a JSON string, read byte by byte: control bytes as \u00XX, and each byte that does not
# begin a whole UTF-8 sequence as \ufffd (as the results program reads such a byte), so that no byte of a name can
# break the file.
json() {
    local LC_ALL=C
    local s=$1 out='' c b i k n low high
    for ((i = 0; i < ${#s}; i++)); do
        c=${s:i:1}
        printf -v b '%d' "'$c"
        if ((b < 0x80)); then
            case $c in
            '"') out+='\"' ;;
            '\') out+='\\' ;;
            [[:cntrl:]]) printf -v c '\\u%04x' "$b" && out+=$c ;;
            *) out+=$c ;;
            esac
            continue
        fi
        # The bytes that follow the first, and the range of the second: no overlong form, surrogate or code point
        # past U+10FFFF.
        n=0 low=0x80 high=0xbf
        if ((b >= 0xc2 && b <= 0xdf)); then
            n=1
        elif ((b >= 0xe0 && b <= 0xef)); then
            n=2
            ((b != 0xe0)) || low=0xa0
            ((b != 0xed)) || high=0x9f
        elif ((b >= 0xf0 && b <= 0xf4)); then
            n=3
            ((b != 0xf0)) || low=0x90
            ((b != 0xf4)) || high=0x8f
        fi
        for ((k = 1; k <= n; k++)); do
            printf -v c '%d' "'${s:i+k:1}"
            ((c >= low && c <= high)) || n=0
            low=0x80 high=0xbf
        done
        if ((n == 0)); then
            out+='\ufffd'
        else
            out+=${s:i:n+1}
            ((i += n))
        fi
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

# The benchmark's own reading: keywords at every other place of the first fourteen, known by their first letter;
# the last L wins, and its name is its value's first word.
blanks=$' \t\n\v\f\r'
log=VideoLOG.txt
for ((i = 0; i + 1 < ${#args[@]} && i < 13; i += 2)); do
    case ${args[i]} in
        [Ll]*)
            log=${args[i + 1]}
            log=${log#"${log%%[!$blanks]*}"}
            log=${log%%[$blanks]*}
            ;;
    esac
done
if [[ -z $log || $log == . || $log == .. || $log == */* ]]; then
    failed "the benchmark's command line names the log '$log', but the log is gathered from the run's own folder:" \
        "give L a plain file name (no /, not . or ..) or leave it out"
    exit 1
fi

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
# The run has a folder of its own, so that no log name can meet the console's files.
mkdir "$scratch/run" &&
    (cd "$scratch/run" && PIXTIMER_DISPLAY=none "$found" "${args[@]}" </dev/null >../stdout.txt 2>../stderr.txt)
code=$?

# Gathered as VideoLOG.txt and its record whatever L named them, the names the results program reads.
sha256='{'
for file in VideoLOG.txt VideoLOG.txt.jsonl; do
    from=$scratch/run/$log${file#VideoLOG.txt}
    [ -f "$from" ] || continue
    cp -- "$from" "$dest/$file"
    [ "$sha256" = '{' ] || sha256+=', '
    sha256+="$(json "$file"): $(json "$(sha256sum <"$from" | cut -d' ' -f1)")"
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
