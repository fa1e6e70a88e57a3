#!/usr/bin/env bash
# The cost of a display on the measured rates: runs the real program headless
# and with the display in turn, with the same settings, and compares the
# median rate of each test and mode.
#   window:   headless (no DISPLAY) against windowed under a private Xvfb;
#   terminal: both in tmux panes of 160 x 50 cells (a tmux server of its own),
#             PIXTIMER_DISPLAY=none against the terminal display, so that
#             only the display differs.
#
#   bench/display_cost.sh window|terminal [program] [runs] [program arguments...]
#   bench/display_cost.sh terminal build/release/pixtimer 5 S 2 E 0
set -euo pipefail

display_kind=${1:-window}
case $display_kind in
    window | terminal) ;;
    *) echo "usage: bench/display_cost.sh window|terminal [program] [runs] [arguments...]" >&2; exit 2 ;;
esac
shift $(( $# >= 1 ? 1 : 0 ))
program=$(realpath "${1:-build/release/pixtimer}")
runs=${2:-5}
shift $(( $# >= 2 ? 2 : $# ))
args=("$@")
[ ${#args[@]} -gt 0 ] || args=(S 2 E 0)

work=$(mktemp -d)
if [ "$display_kind" = window ]; then
    exec 3> "$work/displayfd"
    Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 2>/dev/null &
    xvfb=$!
    trap 'kill $xvfb 2>/dev/null; rm -rf "$work"' EXIT
    for _ in $(seq 50); do [ -s "$work/displayfd" ] && break; sleep 0.1; done
    display=:$(head -1 "$work/displayfd")
else
    tmux_=(tmux -S "$work/tmux.socket" -f /dev/null)
    trap '"${tmux_[@]}" kill-server 2>/dev/null || true; rm -rf "$work"' EXIT
fi

# One run: its log's mode lines, each prefixed with the kind of run.
run() {
    local kind=$1
    local dir="$work/$kind.$2"
    mkdir "$dir"
    if [ "$display_kind" = window ]; then
        if [ "$kind" = shown ]; then
            (cd "$dir" && DISPLAY=$display "$program" "${args[@]}" < /dev/null > out.txt)
        else
            (cd "$dir" && env -u DISPLAY -u WAYLAND_DISPLAY "$program" "${args[@]}" < /dev/null > out.txt)
        fi
    else
        local chosen=none
        [ "$kind" = shown ] && chosen=terminal
        printf '%q ' env -u DISPLAY -u WAYLAND_DISPLAY PIXTIMER_DISPLAY=$chosen COLORTERM=truecolor \
            "$program" "${args[@]}" > "$dir/command"
        "${tmux_[@]}" new-session -d -x 160 -y 50 -s "$kind$2" "cd '$dir' && sh ./command; touch done"
        while [ ! -e "$dir/done" ]; do sleep 0.2; done
    fi
    tr -d '\r' < "$dir/VideoLOG.txt" | awk -v kind="$kind" 'NF == 9 && $1 ~ /^[0-9]+$/ { print kind, $0 }'
}

for i in $(seq "$runs"); do
    run headless "$i"
    run shown "$i"
done > "$work/rates"

awk -v shown="$display_kind" '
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
    printf "%-12s %-9s %12s %12s %8s\n", "mode", "test", "headless", shown, "change"
    worst = 0
    for (m = 1; m <= modes; m++) for (t = 1; t <= 6; t++) {
        h = median(rates["headless", order[m], t]); w = median(rates["shown", order[m], t])
        change = (w - h) / h * 100
        if (change < worst) worst = change
        printf "%-12s %-9s %12.3f %12.3f %+7.2f%%\n", order[m], name[t], h, w, change
    }
    printf "largest loss of the %s runs: %.2f%% (medians of %d runs each)\n", shown, -worst, NR / (2 * modes)
}' "$work/rates"
