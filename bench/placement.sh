#!/usr/bin/env bash
# The micro-benchmark's ratios in three builds whose code lands at different
# places (0, 1040 and 2088 bytes of padding linked ahead of it), so that a
# ratio that moves with code placement shows as a spread across the builds.
#
#   bench/placement.sh [filter] [repetitions] [cpu]
#   bench/placement.sh 'setpixel|ellipse' 3 13
set -euo pipefail

filter=${1:-.}
repetitions=${2:-3}
cpu=${3:-}
pin=()
[ -n "$cpu" ] && pin=(taskset -c "$cpu")

for pad in 0 1040 2088; do
    build=build/placement-$pad
    cmake --preset release -B "$build" -DPIXTIMER_BENCH_PAD=$pad -DPIXTIMER_REQUIRE_TESTS=OFF >/dev/null
    cmake --build "$build" -j8 --target pixtimer_bench >/dev/null
done
# Interleaved: one repetition of each build in turn.
for round in $(seq "$repetitions"); do
    for pad in 0 1040 2088; do
        echo "== padding $pad, round $round"
        "${pin[@]}" build/placement-$pad/bench/pixtimer_bench --benchmark_filter="$filter" 2>/dev/null |
            sed -n '/^operation/,$p'
    done
done
