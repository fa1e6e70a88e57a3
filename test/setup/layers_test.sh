#!/usr/bin/env bash
# The layer rule: every project include names its layer from src/, and points
# only down: control over screens and timed, both over the platform; inside the
# platform runtime over draw over display over host. The results program
# includes only itself and the benchmark's shared test names.
set -euo pipefail
src=$1

rank_of() {  # the layer of a path under src/, as a rank: higher may include lower
    case $1 in
        control/*) echo 6 ;;
        screens/* | timed/*) echo 5 ;;
        platform/runtime/*) echo 4 ;;
        platform/draw/*) echo 3 ;;
        platform/display/*) echo 2 ;;
        platform/host/*) echo 1 ;;
        *) echo 0 ;;
    esac
}

failed=0
while IFS= read -r -d '' file; do
    rel=${file#"$src"/}
    from=$(rank_of "$rel")
    layer=${rel%/*}
    while IFS= read -r line; do
        target=${line#*\"}
        target=${target%\"*}
        case $target in
            edition.h | build_info.h) continue ;;  # generated for every layer
        esac
        if [[ $rel == results/* ]]; then
            [[ $target != */* || $target == timed/timing_names.h ]] && continue
            echo "$rel: includes $target: the results program reads files, it links no benchmark layer"
            failed=1
            continue
        fi
        if [[ $target != */* ]]; then
            echo "$rel: includes \"$target\" without its layer's path"
            failed=1
            continue
        fi
        to=$(rank_of "$target")
        if ((to > from)) || { ((to == from)) && [[ ${target%/*} != "$layer" && $from -ne 5 ]]; } ||
            { ((from == 5)) && ((to == 5)) && [[ ${target%%/*} != "${rel%%/*}" ]]; }; then
            echo "$rel: includes $target, which is not below it"
            failed=1
        fi
    done < <(grep -E '^#include "' "$file" || true)
done < <(find "$src" -type f \( -name '*.cpp' -o -name '*.h' -o -name '*.in' \) -print0)
exit $failed
