#!/usr/bin/env bash
# Every name in packages/*.list is a package apt knows, and a real one: a
# misspelt or purely virtual name would never show as installed, so every
# make would try to install it again. Skipped where apt has no package lists.
# usage: package_names_test.sh PACKAGES_DIR
set -euo pipefail
dir=$1
if ! command -v apt-cache >/dev/null || [[ -z $(apt-cache pkgnames 2>/dev/null | head -c1) ]]; then
    echo "no apt package lists here (apt-get update first)"
    exit 77
fi
names=$(sed 's/#.*//' "$dir"/*.list | tr -s ' \t' '\n' | sed '/^$/d' | sort -u)
# apt-cache show skips names it cannot show, so compare what came back.
# shellcheck disable=SC2086
known=$(apt-cache show --no-all-versions $names 2>/dev/null | sed -n 's/^Package: //p' | sort -u)
unknown=$(comm -23 <(echo "$names") <(echo "$known"))
if [[ -n $unknown ]]; then
    printf 'not Debian packages apt can install:\n%s\n' "$unknown"
    exit 1
fi
