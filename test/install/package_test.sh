#!/usr/bin/env bash
# The Debian package: built by cpack from the build tree into a scratch
# folder, its fields and files as dpkg-deb gives them, and lintian (when
# installed) reports no error.
# usage: package_test.sh BUILD_DIR
set -euo pipefail
build=$1
for tool in cpack dpkg-deb dpkg-shlibdeps; do
    command -v "$tool" >/dev/null || { echo "skipped: $tool is not installed (packages/package.list)"; exit 77; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

(cd "$build" && cpack -G DEB -B "$work" >"$work/cpack.log" 2>&1) || { cat "$work/cpack.log" >&2; exit 1; }
deb=$(ls "$work"/pixtimer_*.deb)
info=$(dpkg-deb --info "$deb")
field() { dpkg-deb --field "$deb" "$1"; }

fail=0
want() {
    if [ "$(field "$1")" != "$2" ]; then
        echo "$1: '$(field "$1")', not '$2'" >&2
        fail=1
    fi
}
want Package pixtimer
want Version "$(sed -n 's/^project(pixtimer VERSION \([0-9.]*\).*/\1/p' "$(dirname "$0")/../../CMakeLists.txt")"
want Architecture "$(dpkg --print-architecture)"
want Section utils
[ -n "$(field Maintainer)" ] || { echo "no maintainer" >&2; fail=1; }
# The libraries the programs link, so that apt brings them to a machine
# without them.
depends=$(field Depends)
for library in libc6 libstdc++6 libsdl2-2.0-0; do
    grep -q "$library" <<<"$depends" || { echo "Depends lacks $library: $depends" >&2; fail=1; }
done
if [ -x "$build/pixtimer-results" ]; then
    grep -q libcairo2 <<<"$depends" || { echo "Depends lacks libcairo2: $depends" >&2; fail=1; }
fi
# A short and a long description.
[ "$(field Description | head -1)" = "timing benchmark for graphics drawing functions" ] ||
    { echo "short description: $(field Description | head -1)" >&2; fail=1; }
[ "$(field Description | wc -l)" -ge 4 ] || { echo "no long description" >&2; fail=1; }

contents=$(dpkg-deb --contents "$deb" | awk '{print $6}')
for file in ./usr/bin/pixtimer ./usr/share/man/man1/pixtimer.1.gz ./usr/share/doc/pixtimer/README.md \
    ./usr/share/doc/pixtimer/copyright ./usr/share/doc/pixtimer/changelog.gz; do
    grep -qx "$file" <<<"$contents" || { echo "the package lacks $file" >&2; fail=1; }
done
if grep -E 'test|bench|seams|\.h$|\.a$' <<<"$contents"; then
    echo "the package holds files of the tests or the build" >&2
    fail=1
fi

if command -v lintian >/dev/null; then
    lintian --fail-on error "$deb" >"$work/lintian" 2>&1 || { cat "$work/lintian" >&2; fail=1; }
    grep -E '^E:' "$work/lintian" >&2 && fail=1
else
    echo "lintian is not installed: its check is left out"
fi
[ $fail -eq 0 ] && echo "package: $(basename "$deb"), $(wc -l <<<"$contents") entries"
exit $fail
