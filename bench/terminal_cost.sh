#!/usr/bin/env bash
# The cost of the terminal display on the measured rates: runs the real program
# in tmux panes of 160 x 50 cells (a tmux server of its own), headless
# (PIXTIMER_DISPLAY=none) and with the terminal display in turn, with the same
# settings, and compares the median rate of each test and mode. Both kinds run
# in a pane alike, so only the display differs.
#
#   bench/terminal_cost.sh [program] [runs] [program arguments...]
#   bench/terminal_cost.sh build/release/pixtimer 5 S 2 E 0
set -euo pipefail

program=$(realpath "${1:-build/release/pixtimer}")
runs=${2:-5}
shift $(( $# >= 2 ? 2 : $# ))
args=("$@")
[ ${#args[@]} -gt 0 ] || args=(S 2 E 0)

work=$(mktemp -d)
tmux_=(tmux -S "$work/tmux.socket" -f /dev/null)
trap '"${tmux_[@]}" kill-server 2>/dev/null || true; rm -rf "$work"' EXIT

# One run: its log's mode lines, each prefixed with the kind of run.
run() {
    local kind=$1
    local dir="$work/$kind.$2"
    mkdir "$dir"
    local display=none
    [ "$kind" = terminal ] && display=terminal
    printf '%q ' env -u DISPLAY -u WAYLAND_DISPLAY PIXTIMER_DISPLAY=$display COLORTERM=truecolor \
        "$program" "${args[@]}" > "$dir/command"
    "${tmux_[@]}" new-session -d -x 160 -y 50 -s "$kind$2" "cd '$dir' && sh ./command; touch done"
    while [ ! -e "$dir/done" ]; do sleep 0.2; done
    tr -d '\r' < "$dir/VideoLOG.txt" | awk -v kind="$kind" 'NF == 9 && $1 ~ /^[0-9]+$/ { print kind, $0 }'
}

for i in $(seq "$runs"); do
    run headless "$i"
    run terminal "$i"
done > "$work/rates"

awk '
function median(list,    n, a, i, j, t) {
    n = split(list, a, " ")
    for (i = 2; i <= n; i++) for (j = i; j > 1 && a[j - 1] > a[j]; j--) { t = a[j]; a[j] = a[j - 1]; a[j - 1] = t }
    return n % 2 ? a[(n + 1) / 2] : (a[n / 2] + a[n / 2 + 1]) / 2
}
BEGIN { split("Putimage Ellipse Rectfill SetPixel DrawLine Get/Put", name, " ") }
{
    mode = $2 "x" $3 "x" $4
    if (!(mode in seen)) { seen[mode] = 1; order[++modes] = mode }
    for (t = 1; t <= 6; t++) rates[$1, mode, t] = rates[$1, mode, t] " " $(t + 4)
}
END {
    printf "%-12s %-9s %12s %12s %8s\n", "mode", "test", "headless", "terminal", "change"
    worst = 0
    for (m = 1; m <= modes; m++) for (t = 1; t <= 6; t++) {
        h = median(rates["headless", order[m], t]); w = median(rates["terminal", order[m], t])
        change = (w - h) / h * 100
        if (change < worst) worst = change
        printf "%-12s %-9s %12.3f %12.3f %+7.2f%%\n", order[m], name[t], h, w, change
    }
    printf "largest loss of the terminal runs: %.2f%% (medians of %d runs each)\n", -worst, NR / (2 * modes)
}' "$work/rates"
