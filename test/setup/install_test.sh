#!/usr/bin/env bash
# packages/install on its own, against stubs of dpkg-query, apt-get and sudo
# that write down how they were called: which packages it finds missing, the
# apt-get lines it runs, and what it says when it cannot install.
# usage: install_test.sh PATH/TO/packages/install
set -euo pipefail
install=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

mkdir -p "$work"/{lists,bin,dpkg,apt,sudo}
cat >"$work/lists/run.list" <<'LIST'
# One installed, one missing, one removed with its configuration kept.
present  # installed
missing-a

removed
LIST
printf 'missing-a\nmissing-b\n' >"$work/lists/test.list"
printf 'present\nheld\n' >"$work/lists/there.list"

# The script runs bash builtins besides these, so the stubs' folders (and bash)
# can be its whole PATH, and a case can leave out apt-get, sudo or dpkg-query.
ln -s "$(command -v bash)" "$work/bin/bash"
cat >"$work/dpkg/dpkg-query" <<'STUB'
#!/usr/bin/env bash
case ${!#} in
    present) echo 'install ok installed' ;;
    held) echo 'hold ok installed' ;;
    removed) echo 'deinstall ok config-files' ;;
    *) echo "dpkg-query: no packages found matching ${!#}" >&2; exit 1 ;;
esac
STUB
cat >"$work/apt/apt-get" <<'STUB'
#!/usr/bin/env bash
echo "apt-get $* (DEBIAN_FRONTEND=${DEBIAN_FRONTEND:-})" >>"$CALLS"
[[ $1 == -o ]] && shift 2
if [[ -n ${APT_FAILS:-} && $1 == install ]]; then
    echo "E: Unable to locate package $4" >&2
    exit 100
fi
STUB
cat >"$work/sudo/sudo" <<'STUB'
#!/usr/bin/env bash
echo "sudo $*" >>"$CALLS"
while [[ $1 == *=* ]]; do export "${1?}"; shift; done
exec "$@"
STUB
chmod +x "$work"/{dpkg,apt,sudo}/*

failed=0
# try NAME UID "FOLDERS" PURPOSE...: runs the script as that uid with those
# stub folders on PATH; leaves its exit code, its output and the stubs' calls.
try() {
    name=$1 uid=$2
    local path=$work/bin dir
    for dir in $3; do path=$work/$dir:$path; done
    shift 3
    : >"$work/calls"
    rc=0
    out=$(PATH=$path PIXTIMER_PACKAGES_DIR=$work/lists PIXTIMER_ASSUME_UID=$uid CALLS=$work/calls \
        "$install" "$@" 2>&1) || rc=$?
    calls=$(<"$work/calls")
}
fail() {
    printf 'FAIL %s: %s\n--- output:\n%s\n--- calls:\n%s\n' "$name" "$1" "$out" "$calls"
    failed=1
}
want_rc() { [[ $rc == "$1" ]] || fail "exit code $rc, not $1"; }
want_calls() { [[ $calls == "$1" ]] || fail "calls are not: $1"; }
want_out() { [[ $out == *"$1"* ]] || fail "output lacks: $1"; }

update='apt-get -o DPkg::Lock::Timeout=600 update (DEBIAN_FRONTEND=noninteractive)'
install_ar='apt-get -o DPkg::Lock::Timeout=600 install -y --no-install-recommends missing-a removed (DEBIAN_FRONTEND=noninteractive)'
command='apt-get update && apt-get install -y --no-install-recommends missing-a removed'

try "root: one update, then the missing packages alone" 0 "dpkg apt sudo" run
want_rc 0
want_calls "$update"$'\n'"$install_ar"

try "two purposes: a package in both is installed once" 0 "dpkg apt" run test
want_rc 0
want_calls "$update"$'\n''apt-get -o DPkg::Lock::Timeout=600 install -y --no-install-recommends missing-a removed missing-b (DEBIAN_FRONTEND=noninteractive)'

try "nothing missing: nothing runs, nothing is said" 0 "dpkg apt sudo" there
want_rc 0
want_calls ""
[[ -z $out ]] || fail "said something"

try "not root: through sudo, the variable on its command line" 1000 "dpkg apt sudo" run
want_rc 0
want_calls "sudo DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 update"$'\n'"$update"$'\n'"sudo DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 install -y --no-install-recommends missing-a removed"$'\n'"$install_ar"

try "not root and no sudo: the packages and the command to run" 1000 "dpkg apt" run
want_rc 1
want_calls ""
want_out "missing Debian packages: missing-a removed"
want_out "$command"

try "no apt-get: the packages and the command to run" 0 "dpkg sudo" run
want_rc 1
want_calls ""
want_out "$command"

APT_FAILS=1 try "apt-get fails: its message and a failure" 0 "dpkg apt" run
want_rc 100
want_out "E: Unable to locate package missing-a"

try "unknown purpose: named, with the known ones" 0 "dpkg apt" run nope
want_rc 2
want_calls ""
want_out "unknown purpose 'nope' (purposes: run test there)"

try "not Debian: goes on without installing" 0 "apt sudo" run
want_rc 0
want_calls ""
want_out "not checking for: present missing-a removed"

exit $failed
