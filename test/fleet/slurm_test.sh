#!/usr/bin/env bash
# The Slurm batch script against a Slurm of the test's own: munged, slurmctld and slurmd started here in a network
# namespace of their own (so their ports meet no other), one node. A job array of two tasks gathers two whole runs
# into the playbook's layout; a job whose program is missing leaves failure.txt and fails.
# usage: slurm_test.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
build=$(cd "$1" && pwd)
source_dir=$2
here=$(dirname "$0")
source "$here/test_hosts.sh"

need_root_and_netns
need_commands munged mungekey slurmctld slurmd sbatch python3

work=$(mktemp -d)
ns=ptf$$-slurm
pids=()
cleanup() {
    local pid
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
    stop_hosts
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 1' INT TERM
# Its veth pair gives it an address besides loopback's, without which getaddrinfo's AI_ADDRCONFIG, as Slurm asks
# it, finds no IPv4.
add_namespace 1 "$ns"
# nsenter, not ip netns exec, so that slurmd sees this machine's /sys with its cgroups; an array and no function,
# so that a daemon started in the background is the process whose id the cleanup kills.
in_ns=(nsenter "--net=/run/netns/$ns")

mkdir -p "$work/munge" "$work/state" "$work/spool" "$work/jobs"
chmod 755 "$work/munge"
mungekey -c -k "$work/munge/munge.key" >/dev/null
"${in_ns[@]}" munged -F --force --socket="$work/munge/socket" --key-file="$work/munge/munge.key" \
    --pid-file="$work/munge/pid" --seed-file="$work/munge/seed" --log-file="$work/munge/log" 2>>"$work/munge/log" &
pids+=($!)

node=pttest1
cpus=$(nproc)
memory=$(($(sed -n 's/^MemTotal:[[:space:]]*\([0-9]*\).*/\1/p' /proc/meminfo) / 1024 / 2))
cat >"$work/slurm.conf" <<CONF
ClusterName=pixtimer-test
SlurmctldHost=$(hostname -s)(127.0.0.1)
SlurmUser=root
SlurmdUser=root
SlurmctldPort=6817
SlurmdPort=6818
AuthType=auth/munge
AuthInfo=socket=$work/munge/socket
CredType=cred/munge
StateSaveLocation=$work/state
SlurmdSpoolDir=$work/spool/%n
SlurmctldPidFile=$work/slurmctld.pid
SlurmdPidFile=$work/slurmd.pid
SlurmctldLogFile=$work/slurmctld.log
SlurmdLogFile=$work/slurmd.log
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
JobAcctGatherType=jobacct_gather/none
AccountingStorageType=accounting_storage/none
SelectType=select/linear
MpiDefault=none
ReturnToService=2
SchedulerType=sched/builtin
NodeName=$node NodeAddr=127.0.0.1 CPUs=$cpus RealMemory=$memory State=UNKNOWN
PartitionName=test Nodes=$node Default=YES MaxTime=INFINITE State=UP
CONF
export SLURM_CONF=$work/slurm.conf
for tries in $(seq 50); do [ -S "$work/munge/socket" ] && break; sleep 0.1; done
"${in_ns[@]}" slurmctld -D -i -f "$SLURM_CONF" >>"$work/slurmctld.log" 2>&1 &
pids+=($!)
"${in_ns[@]}" slurmd -D -N "$node" -f "$SLURM_CONF" >>"$work/slurmd.log" 2>&1 &
pids+=($!)
idle=
for tries in $(seq 100); do
    state=$("${in_ns[@]}" timeout -k 1 2 sinfo -h -N -o %t 2>/dev/null || true)
    [ "$state" = idle ] && { idle=1; break; }
    sleep 0.2
done
if [ -z "$idle" ]; then
    echo "skipped: Slurm did not come up here (node state '${state:-none}'); its logs:" >&2
    tail -n 5 "$work/munge/log" "$work/slurmctld.log" "$work/slurmd.log" >&2
    exit 77
fi

fail=0
problem() {
    echo "$*" >&2
    fail=1
}
collected=$work/collected
(cd "$work/jobs" && "${in_ns[@]}" sbatch --wait --array=0-1 --quiet \
    --export="ALL,PIXTIMER=$build/pixtimer,PIXTIMER_COLLECT=$collected,PIXTIMER_LABEL=node one" \
    "$source_dir/fleet/pixtimer.sbatch" S 1 P 2 C 16 E 0) || problem "the job array failed: $(cat "$work"/jobs/*.out)"
python3 - "$collected/$node" <<'PY' || fail=1
import hashlib, json, os, sys
node = sys.argv[1]
folders = sorted(os.listdir(node))
problems = []
if len(folders) != 2 or not all(f.endswith(("_0", "_1")) for f in folders):
    problems.append(f"gatherings {folders}, not one per task")
for folder in folders:
    path = f"{node}/{folder}"
    facts = json.load(open(f"{path}/facts.json"))
    for name, digest in facts["sha256"].items():
        if hashlib.sha256(open(f"{path}/{name}", "rb").read()).hexdigest() != digest:
            problems.append(f"{folder}/{name} differs from the node's")
    if sorted(facts["sha256"]) != ["VideoLOG.txt", "VideoLOG.txt.jsonl"] or facts["exit_code"] != 0:
        problems.append(f"{folder}: {facts}")
    if facts["label"] != "node one" or facts["inventory_name"] != "pttest1" or not facts["cores"]:
        problems.append(f"{folder}: facts {facts}")
    types = [json.loads(l)["type"] for l in open(f"{path}/VideoLOG.txt.jsonl")]
    if types != ["run", "mode", "mode", "end"]:
        problems.append(f"{folder}: the record holds {types}")
    log = open(f"{path}/VideoLOG.txt", "rb").read()
    if log.count(b"\r\n  640  480  16 ") != 2 or not log.endswith(b"\r\n"):
        problems.append(f"{folder}: the log is not whole")
for p in problems:
    print(p, file=sys.stderr)
sys.exit(1 if problems else 0)
PY

if (cd "$work/jobs" && "${in_ns[@]}" sbatch --wait --quiet --array=0 \
    --export="ALL,PIXTIMER=$work/no-such-program,PIXTIMER_COLLECT=$collected" "$source_dir/fleet/pixtimer.sbatch"); then
    problem "a job without the program succeeded"
fi
grep -qs "pixtimer not found on this node ($work/no-such-program)" "$collected/$node"/*_0/failure.txt ||
    problem "no failure.txt says the program is missing"

# The node tabled by its label, from its latest gathering with a run; the failed one after it named.
if [ -x "$build/pixtimer-results" ]; then
    "$build/pixtimer-results" fleet "$collected" >"$work/fleet.out" 2>"$work/fleet.err" ||
        problem "fleet over the Slurm gatherings failed: $(cat "$work/fleet.err")"
    grep -q "^\* node one  $collected/$node/.*_1  " "$work/fleet.out" || problem "fleet: $(cat "$work/fleet.out")"
    grep -q "_0: no runs (pixtimer not found on this node" "$work/fleet.err" ||
        problem "fleet: $(cat "$work/fleet.err")"
fi

if [ $fail != 0 ]; then
    tail -n 20 "$work/slurmctld.log" "$work/slurmd.log" >&2
    exit 1
fi
echo "slurm: two array tasks gathered whole on $node, a missing program named"
