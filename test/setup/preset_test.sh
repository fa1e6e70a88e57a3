#!/usr/bin/env bash
# make with a PRESET that CMakePresets.json does not have stops at once, naming
# the presets, before it installs or configures anything; and the presets it
# names are the configure presets CMake lists.
# usage: preset_test.sh SOURCE_DIR
set -euo pipefail
src=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# A dpkg-query first on PATH that notes any package check.
mkdir "$work/bin"
printf '#!/bin/sh\necho "$@" >>"%s/checked"\n' "$work" >"$work/bin/dpkg-query"
chmod +x "$work/bin/dpkg-query"

# Nothing from the make that runs these tests: its command line's variables
# reach us both in MAKEFLAGS and on their own.
unset MAKEFLAGS MFLAGS MAKELEVEL PRESET WERROR ARGS CMAKE_FLAGS NO_INSTALL

failed=0
for preset in nope "" "release debug"; do
    for goal in run test bench; do
        rc=0
        out=$(PATH=$work/bin:$PATH make -C "$src" --no-print-directory "$goal" PRESET="$preset" 2>&1) || rc=$?
        what="make $goal PRESET='$preset'"
        if [[ $rc == 0 ]]; then echo "FAIL $what: exit code 0"; failed=1; fi
        if [[ $out != *"unknown PRESET '$preset': the presets are "* ]]; then
            printf 'FAIL %s: no message naming the presets:\n%s\n' "$what" "$out"
            failed=1
        fi
    done
done
if [[ -e $work/checked || -e $src/build/nope ]]; then echo "FAIL: packages checked or nope configured"; failed=1; fi

# The presets named against CMake's own list.
named=$(sed -n 's/.*the presets are \(.*\)\.  Stop\./\1/p' <<<"$out" | tr ' ' '\n' | sort)
listed=$(cd "$src" && cmake --list-presets=configure | sed -n 's/^ *"\([^"]*\)".*/\1/p' | sort)
if [[ -z $listed || $named != "$listed" ]]; then
    printf 'FAIL: the Makefile names presets\n%s\nand CMakePresets.json has\n%s\n' "$named" "$listed"
    failed=1
fi
exit $failed
