#!/usr/bin/env bash
# The fleet playbook run for real: two Debian test hosts reached over SSH, each in a network namespace of its own,
# get the package that cpack builds from this build tree installed with apt, run the benchmark and are gathered;
# a third host of the inventory does not answer and is named, and the others are gathered all the same. A second
# gathering goes into a new folder beside the first, a log that L names is gathered, and a package of another
# architecture and an L naming a path are refused by name, a processor name and a label that are not UTF-8 reach
# facts.json with U+FFFD, and a --limit is refused unless it keeps localhost. When no host answers, or every host
# stops answering during its run, each still gets its failure.txt.
# usage: playbook_test.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
build=$1
source_dir=$2
here=$(dirname "$0")
source "$here/test_hosts.sh"

need_root_and_netns
need_commands ansible-playbook mmdebstrap ssh ssh-keygen cpack dpkg-deb python3 unshare nsenter

work=$(mktemp -d)
cleanup() {
    stop_hosts
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 1' INT TERM

(cd "$build" && cpack -G DEB -B "$work/deb" >"$work/cpack.log" 2>&1) || { cat "$work/cpack.log" >&2; exit 1; }
deb=$(ls "$work"/deb/pixtimer_*.deb)
root=$(cached_root "$deb")

ssh-keygen -q -t ed25519 -N '' -f "$work/key"
start_host 1 alpha "$root" "$work" "$work/key.pub"
start_host 2 beta "$root" "$work" "$work/key.pub"
# A namespace with nothing listening: the third host refuses every connection.
add_namespace 3 "ptf$$-ghost"

# inventory FILE LINE...: the test hosts' connection settings, then the lines given.
inventory() {
    local file=$1
    shift
    {
        echo "[all:vars]"
        echo "ansible_user=root"
        echo "ansible_ssh_private_key_file=$work/key"
        echo "ansible_ssh_common_args='-o UserKnownHostsFile=/dev/null -o StrictHostKeyChecking=no" \
            "-o ConnectTimeout=10'"
        echo "ansible_python_interpreter=/usr/bin/python3"
        echo "pixtimer_args=S 1 P 2 C 16 E 0"
        echo "[pixtimer]"
        printf '%s\n' "$@"
    } >"$file"
}
collected=$work/collected
# playbook INVENTORY LOG ARGS...: the exit code of ansible-playbook, its output in LOG.
playbook() {
    local inventory=$1 log=$2
    shift 2
    local code=0
    (cd "$work" && env HOME="$work/home" ANSIBLE_HOST_KEY_CHECKING=False ANSIBLE_SSH_CONTROL_PATH_DIR="$work/cp" \
        ANSIBLE_NOCOLOR=1 ANSIBLE_RETRY_FILES_ENABLED=False \
        ansible-playbook -i "$inventory" "$source_dir/fleet/pixtimer.yml" -e "pixtimer_collect_dir=$collected" "$@" \
        >"$log" 2>&1) || code=$?
    echo "$code"
}

fail=0
problem() {
    echo "$*" >&2
    fail=1
}

# failure_notes_say PATTERN WHAT HOST...: each host's latest folder has a failure.txt that matches the pattern.
failure_notes_say() {
    local pattern=$1 what=$2 host latest
    shift 2
    for host in "$@"; do
        latest=$(ls "$collected/$host" 2>/dev/null | tail -1 || true)
        grep -qs "$pattern" "$collected/$host/$latest/failure.txt" ||
            problem "$host: no failure.txt in its latest folder, $latest, says it $what"
    done
}

inventory "$work/first.ini" "alpha ansible_host=$(host_address 1)" "beta ansible_host=$(host_address 2)" \
    "ghost ansible_host=$(host_address 3)"
code=$(playbook "$work/first.ini" "$work/first.log" -e "pixtimer_deb=$deb")
[ "$code" != 0 ] || problem "the playbook succeeded with a host that does not answer"
grep -q '1 of 3 hosts failed: ghost: unreachable' "$work/first.log" || problem "the unreachable host is not named"

# check_gathered HOST FOLDER [ARGS]: the host's whole log and record, its console output and description; ARGS the
# benchmark's command line, when not the inventory's.
check_gathered() {
    local host=$1 dir=$2 args=${3:-S 1 P 2 C 16 E 0}
    for file in VideoLOG.txt VideoLOG.txt.jsonl facts.json stdout.txt stderr.txt; do
        [ -s "$dir/$file" ] || { problem "$host: $dir/$file is missing or empty"; return; }
    done
    python3 - "$host" "$dir" "$args" <<'PY' || fail=1
import hashlib, json, sys
host, folder, args = sys.argv[1:]
problems = []
facts = json.load(open(f"{folder}/facts.json"))
for name, digest in facts["sha256"].items():
    if hashlib.sha256(open(f"{folder}/{name}", "rb").read()).hexdigest() != digest:
        problems.append(f"{name} differs from the host's")
if sorted(facts["sha256"]) != ["VideoLOG.txt", "VideoLOG.txt.jsonl"]:
    problems.append(f"checksums of {sorted(facts['sha256'])}")
wanted = {"inventory_name": host, "hostname": host, "exit_code": 0, "args": args.split()}
for key, want in wanted.items():
    if facts.get(key) != want:
        problems.append(f"facts {key} is {facts.get(key)!r}, not {want!r}")
for key in ("cpu", "cores", "memory_mb", "kernel", "load_before"):
    if not facts.get(key):
        problems.append(f"facts lack {key}")
log = open(f"{folder}/VideoLOG.txt", "rb").read()
lines = [l for l in log.split(b"\r\n") if l.startswith(b"  640  480  16 ")]
if len(lines) != 2 or not log.endswith(b"\r\n"):
    problems.append(f"the log has {len(lines)} mode lines, not 2, or a torn end")
objects = [json.loads(l) for l in open(f"{folder}/VideoLOG.txt.jsonl")]
types = [o["type"] for o in objects]
if types != ["run", "mode", "mode", "end"] or objects[-1]["status"] != "complete":
    problems.append(f"the record holds {types}, ending {objects[-1]}")
elif [o["log_line"].encode() for o in objects[1:3]] != lines:
    problems.append("the record's lines are not the log's")
for p in problems:
    print(f"{host}: {p}", file=sys.stderr)
sys.exit(1 if problems else 0)
PY
}

for host in alpha beta; do
    folders=("$collected/$host"/*)
    [ ${#folders[@]} = 1 ] || { problem "$host: ${#folders[@]} gatherings, not 1"; continue; }
    check_gathered "$host" "${folders[0]}"
done
failure_notes_say unreachable "is unreachable" ghost
first_alpha=$(ls "$collected/alpha" 2>/dev/null || true)

# The gathering tabled: alpha and beta side by side, ghost named.
results_program=$build/pixtimer-results
if [ -x "$results_program" ]; then
    code=0
    "$results_program" fleet "$collected" >"$work/fleet.out" 2>"$work/fleet.err" || code=$?
    [ $code = 1 ] || problem "fleet over a gathering with an unreachable host exited $code"
    grep -q '^\* alpha  ' "$work/fleet.out" && grep -q '^640x480x16 .*alpha Mpx/s .*beta / alpha' "$work/fleet.out" ||
        problem "fleet does not table alpha and beta: $(cat "$work/fleet.out")"
    grep -q "ghost/.*: no runs: unreachable" "$work/fleet.err" ||
        problem "fleet does not name ghost: $(cat "$work/fleet.err")"
fi

# A --limit that leaves out localhost, which stamps and notes the gathering, is refused before any host is reached.
code=$(playbook "$work/first.ini" "$work/limit.log" --limit alpha)
[ "$code" != 0 ] && grep -q "limit 'alpha' leaves out localhost.*add it, as in --limit 'alpha,localhost'" "$work/limit.log" ||
    problem "a --limit without localhost exited $code without saying to add localhost"
[ "$(ls "$collected/alpha" 2>/dev/null)" = "$first_alpha" ] || problem "a --limit without localhost gathered alpha"

# Again, alpha into a new folder beside the first, its log named by L; beta given a package of another
# architecture; gamma, a host whose apt is gone; delta, whose L names a path, refused before it is reached (it is at
# the address where nothing answers). Alpha's processor name and label have bytes that are not UTF-8, written into
# facts.json as U+FFFD. Omega is left out by --limit, which keeps localhost.
sleep 1
cp "$deb" "$work/pixtimer_1.1_arm64.deb"
start_host 4 gamma "$root" "$work" "$work/key.pub"
on_host() {
    ssh -q -i "$work/key" -o UserKnownHostsFile=/dev/null -o StrictHostKeyChecking=no "root@$(host_address "$1")" "$2"
}
on_host 4 'rm /usr/bin/apt-get /usr/bin/apt'
on_host 1 "sed 's/^model name.*/model name\t: Test \xff CPU \xe9 at 1 GHz/' /proc/cpuinfo >/root/cpuinfo"
in_host_mounts alpha mount --bind "$work/alpha/merged/root/cpuinfo" "$work/alpha/merged/proc/cpuinfo"
label=$'Lab \xff desk'
inventory "$work/second.ini" \
    "alpha ansible_host=$(host_address 1) pixtimer_deb=$deb pixtimer_args='S 1 P 2 C 16 E 0 L own.txt' pixtimer_label='$label'" \
    "beta ansible_host=$(host_address 2) pixtimer_deb=$work/pixtimer_1.1_arm64.deb" \
    "gamma ansible_host=$(host_address 4) pixtimer_deb=$deb" \
    "delta ansible_host=$(host_address 3) pixtimer_args='S 1 L ../own.txt'" \
    "omega ansible_host=$(host_address 3)"
code=$(playbook "$work/second.ini" "$work/second.log" --limit 'alpha,beta,gamma,delta,localhost')
in_host_mounts alpha umount "$work/alpha/merged/proc/cpuinfo"
[ "$code" != 0 ] || problem "the playbook succeeded with a package of another architecture"
grep -q "3 of 4 hosts failed: beta: .*the package pixtimer_1.1_arm64.deb is arm64; gamma: .*no apt on this host.*; delta: .*names the log '../own.txt', but the log is gathered from the run's own folder" \
    "$work/second.log" || problem "the hosts of another architecture, without apt and with L ../own.txt are not named with why"
alpha=("$collected/alpha"/*)
if [ ${#alpha[@]} != 2 ] || [ "$(basename "${alpha[0]}")" != "$first_alpha" ]; then
    problem "alpha's second gathering did not go beside the first: ${alpha[*]}"
else
    check_gathered alpha "${alpha[1]}" "S 1 P 2 C 16 E 0 L own.txt"
    python3 - "${alpha[1]}/facts.json" <<'PY' || problem "alpha's facts do not have U+FFFD for each byte that is not UTF-8"
import json, sys
facts = json.loads(open(sys.argv[1], "rb").read().decode("utf-8"))
sys.exit(facts["cpu"] != "Test \ufffd CPU \ufffd at 1 GHz" or facts["label"] != "Lab \ufffd desk")
PY
    if [ -x "$results_program" ]; then
        code=0
        "$results_program" fleet "$collected/alpha" >"$work/fleet.out" 2>"$work/fleet.err" || code=$?
        [ $code = 0 ] && grep -q $'^\\* Lab \xef\xbf\xbd desk  [^ ]*/collected/alpha/' "$work/fleet.out" ||
            problem "fleet does not table alpha's run by its label, exit $code: $(cat "$work/fleet.out" "$work/fleet.err")"
    fi
fi

# No host answers: each is named, at the end and in its own failure.txt, and the results program says so.
sleep 1
inventory "$work/third.ini" "ghost ansible_host=$(host_address 3)" "ghost2 ansible_host=$(host_address 3) ansible_port=2222"
code=$(playbook "$work/third.ini" "$work/third.log")
[ "$code" != 0 ] || problem "the playbook succeeded with no host answering"
grep -q "2 of 2 hosts failed: ghost: unreachable: .*Connection refused; ghost2: unreachable: .*port 2222: Connection refused (each said in $collected/<host>/.*/failure.txt)" \
    "$work/third.log" || problem "the hosts that did not answer are not named at the end"
failure_notes_say 'unreachable: .*Connection refused' "did not answer" ghost ghost2
if [ -x "$results_program" ]; then
    code=0
    "$results_program" fleet "$collected/ghost2" >"$work/fleet.out" 2>"$work/fleet.err" || code=$?
    [ $code = 1 ] && grep -q "ghost2/.*: no runs: unreachable: .*Connection refused" "$work/fleet.err" &&
        grep -q "no machine has a run to table" "$work/fleet.err" ||
        problem "fleet over hosts that did not answer exited $code: $(cat "$work/fleet.err")"
fi

# Every host stops answering once a run has begun: an ssh that lets nothing through after the command that ran the
# benchmark and the one after it, which cleans up after the run's task.
sleep 1
cat >"$work/cutting-ssh" <<CUT
#!/bin/bash
if [ -e "$work/cut" ]; then
    echo "ssh: connect to host: Network is unreachable" >&2
    exit 255
fi
code=0
ssh "\$@" || code=\$?
[ ! -e "$work/ran" ] || touch "$work/cut"
case "\$*" in *PIXTIMER_DISPLAY=none*) touch "$work/ran" ;; esac
exit \$code
CUT
chmod +x "$work/cutting-ssh"
inventory "$work/fourth.ini" "alpha ansible_host=$(host_address 1) ansible_ssh_executable=$work/cutting-ssh" \
    "beta ansible_host=$(host_address 2) ansible_ssh_executable=$work/cutting-ssh"
code=$(playbook "$work/fourth.ini" "$work/fourth.log")
[ "$code" != 0 ] || problem "the playbook succeeded with hosts that stopped answering"
grep -q "2 of 2 hosts failed: alpha: unreachable: the host stopped answering over SSH; beta: unreachable: the host stopped" \
    "$work/fourth.log" || problem "the hosts that stopped answering are not named at the end"
failure_notes_say 'unreachable: the host stopped answering' "stopped answering" alpha beta

if [ $fail != 0 ]; then
    for run in first limit second third fourth; do
        echo "--- $run playbook run" >&2
        cat "$work/$run.log" >&2 || true
    done
    exit 1
fi
echo "fleet: alpha and beta gathered twice and once, bytes that are not UTF-8 in facts.json; ghost, the arm64" \
    "package, the host without apt, the L path, a --limit without localhost, no host answering and every host going" \
    "away named"
