#!/usr/bin/env bash
# The Makefile's entry points in a copy of the source tree, with stub package
# lists and a dpkg-query that notes what it is asked about:
#   make run with GoogleTest and Google Benchmark hidden configures without
#     them, checks the run packages alone, builds the program and runs it;
#   its WERROR=1 does not stick to the next configure;
#   make test with GoogleTest hidden stops at configure, before any test runs,
#     and leaves no cache behind;
#   a plain make run afterwards finds GoogleTest again and builds the program
#     alone.
# usage: make_test.sh SOURCE_DIR WORK_DIR
set -euo pipefail
src=$1 work=$2
rm -rf "$work"
mkdir -p "$work/tree" "$work/lists" "$work/bin"
for f in "$src"/* "$src"/.[!.]*; do
    case ${f##*/} in build | .git) continue ;; esac
    cp -a "$f" "$work/tree/"
done
for purpose in run test bench; do echo "pkg-$purpose" >"$work/lists/$purpose.list"; done
cat >"$work/bin/dpkg-query" <<STUB
#!/bin/sh
for p; do :; done
echo "\$p" >>"$work/checked"
echo "install ok installed"
STUB
chmod +x "$work/bin/dpkg-query"

# Nothing from the make that runs these tests: its command line's variables
# (CI's WERROR=1 among them) reach us both in MAKEFLAGS and on their own. And
# no display.
unset MAKEFLAGS MFLAGS MAKELEVEL PRESET WERROR ARGS CMAKE_FLAGS NO_INSTALL DISPLAY WAYLAND_DISPLAY
build=$work/tree/build/release
hide_gtest=-DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON
hide_benchmark=-DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON

failed=0
# mk ARG...: make in the copy; leaves the exit code, the output with its
# whitespace squeezed (CMake wraps long messages), and the packages checked.
mk() {
    what="make $*"
    : >"$work/checked"
    rc=0
    (cd "$work/tree" && PATH=$work/bin:$PATH PIXTIMER_PACKAGES_DIR=$work/lists make --no-print-directory "$@") \
        </dev/null >"$work/out" 2>&1 || rc=$?
    out=$(tr -s ' \n' '  ' <"$work/out")
    checked=$(tr '\n' ' ' <"$work/checked")
}
fail() {
    printf 'FAIL %s: %s\n--- output:\n' "$what" "$1"
    cat "$work/out"
    failed=1
}
want_out() { [[ $out == *"$1"* ]] || fail "output lacks: $1"; }
want_cache() { grep -qx "$1" "$build/CMakeCache.txt" || fail "cache lacks: $1"; }
# Nothing but the programs built (the results program too when its
# libraries are here): no executable under test/ or bench/.
want_program_alone() {
    [[ -x $build/pixtimer ]] || fail "no program"
    if grep -q "results program (pixtimer-results): on" <<<"$out"; then
        [[ -x $build/pixtimer-results ]] || fail "no results program"
    fi
    [[ -z $(find "$build/test" "$build/bench" -type f -perm -u+x 2>/dev/null) ]] || fail "more than the program built"
}

mk run WERROR=1 ARGS=X CMAKE_FLAGS="$hide_gtest $hide_benchmark"
[[ $rc == 0 ]] || fail "exit code $rc"
want_out "PIXTIMER tests: off (GoogleTest not found: install libgtest-dev)"
want_out "PIXTIMER micro-benchmarks: off (Google Benchmark not found: install libbenchmark-dev)"
want_out "Secs x or S x - Run seconds each test"
[[ $checked == "pkg-run " ]] || fail "packages checked: $checked"
want_cache PIXTIMER_WERROR:BOOL=ON
want_program_alone

mk configure
[[ $rc == 0 ]] || fail "exit code $rc"
want_cache PIXTIMER_WERROR:BOOL=OFF

mk test CMAKE_FLAGS="$hide_gtest"
[[ $rc != 0 ]] || fail "exit code 0"
want_out "PIXTIMER tests: off (GoogleTest not found: install libgtest-dev), and PIXTIMER_REQUIRE_TESTS is ON"
[[ $out != *"Test project"* ]] || fail "ctest ran"
[[ $checked == "pkg-run pkg-test " ]] || fail "packages checked: $checked"
[[ ! -e $build/CMakeCache.txt ]] || fail "the failed configure left its cache"

mk run ARGS=X
[[ $rc == 0 ]] || fail "exit code $rc"
want_out "PIXTIMER tests: on"
want_program_alone

exit $failed
