#!/usr/bin/env bash
# The install rules: into a scratch DESTDIR the programs, their manual pages
# and documents and nothing else; the installed program runs from there and
# needs nothing of the build tree; the manual pages lint clean; a directory
# that cannot be written is an error.
# usage: install_test.sh BUILD_DIR
set -euo pipefail
build=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

DESTDIR=$work/root cmake --install "$build" --prefix /usr/local >/dev/null
(cd "$work/root" && find . -type f | sort) >"$work/files"
expected="./usr/local/bin/pixtimer
./usr/local/share/doc/pixtimer/README.md
./usr/local/share/doc/pixtimer/changelog.gz
./usr/local/share/doc/pixtimer/copyright
./usr/local/share/man/man1/pixtimer.1.gz"
if [ -x "$build/pixtimer-results" ]; then
    expected=$(printf '%s\n%s\n%s\n' "$expected" ./usr/local/bin/pixtimer-results \
        ./usr/local/share/man/man1/pixtimer-results.1.gz | sort)
fi
if [ "$(cat "$work/files")" != "$expected" ]; then
    echo "installed files differ from the expected ones:" >&2
    diff <(echo "$expected") "$work/files" >&2 || true
    exit 1
fi

# Nothing found through the build tree: no run path into it, and the
# program runs with the build tree out of reach (another directory, no
# PATH into it).
for program in "$work"/root/usr/local/bin/*; do
    if readelf -d "$program" | grep -qE 'RPATH|RUNPATH'; then
        echo "$program has a run path: $(readelf -d "$program" | grep -E 'RPATH|RUNPATH')" >&2
        exit 1
    fi
done
mkdir "$work/run"
(cd "$work/run" && env -i PATH=/usr/bin:/bin PIXTIMER_DISPLAY=none "$work/root/usr/local/bin/pixtimer" S 1 E 0 C 16 \
    </dev/null >out.txt 2>err.txt) || { echo "the installed program failed: $(cat "$work/run/err.txt")" >&2; exit 1; }
grep -q '^  640  480  16 ' "$work/run/VideoLOG.txt" || { echo "the installed program logged no line" >&2; exit 1; }
if [ -x "$work/root/usr/local/bin/pixtimer-results" ]; then
    "$work/root/usr/local/bin/pixtimer-results" list "$work/run/VideoLOG.txt" >/dev/null
fi

# The manual pages render without a warning.
for page in "$work"/root/usr/local/share/man/man1/*.1.gz; do
    if ! out=$(zcat "$page" | groff -ww -z -man 2>&1) || [ -n "$out" ]; then
        echo "$page: groff: $out" >&2
        exit 1
    fi
    if command -v mandoc >/dev/null && ! out=$(zcat "$page" | mandoc -T lint 2>&1); then
        echo "$page: mandoc: $out" >&2
        exit 1
    fi
done

# A DESTDIR that is a file cannot be written into, even by root.
touch "$work/a-file"
if DESTDIR=$work/a-file cmake --install "$build" >"$work/out" 2>&1; then
    echo "an install into an unwritable place reported success" >&2
    exit 1
fi
grep -q 'CMake Error' "$work/out" || { echo "no error from cmake: $(cat "$work/out")" >&2; exit 1; }
echo "install: $(wc -l <"$work/files") files, the program runs from them, the pages lint clean"
