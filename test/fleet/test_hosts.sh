# Test hosts for the fleet tests: Debian roots made once with mmdebstrap and cached, each started as an sshd in a
# network namespace of its own behind a veth pair, with its own mount and process namespaces, so that stopping its
# sshd takes its mounts and processes with it. Sourced by the tests; every function says what went wrong on stderr.
#
# PIXTIMER_FLEET_CACHE: where built roots are kept (default /var/cache/pixtimer-fleet), one folder per package list.
# PIXTIMER_FLEET_MIRROR: the Debian mirror (default http://deb.debian.org/debian).

fleet_cache=${PIXTIMER_FLEET_CACHE:-/var/cache/pixtimer-fleet}
fleet_mirror=${PIXTIMER_FLEET_MIRROR:-http://deb.debian.org/debian}
fleet_suite=bookworm

# skip MESSAGE: the test cannot run here.
skip() {
    echo "skipped: $*"
    exit 77
}

# need_root_and_netns: skips unless this is root and network namespaces can be made.
need_root_and_netns() {
    [ "$(id -u)" = 0 ] || skip "needs root (network namespaces, chroot, mounts)"
    command -v ip >/dev/null || skip "no ip command (iproute2)"
    local probe=ptprobe$$
    ip netns add "$probe" 2>/dev/null || skip "cannot make a network namespace here"
    ip netns del "$probe"
}

# need_commands COMMAND...: skips naming the first missing one.
need_commands() {
    local c
    for c in "$@"; do
        command -v "$c" >/dev/null || skip "$c is not installed (packages/fleet.list)"
    done
}

# root_packages DEB: the host's packages, then the .deb's dependencies without their versions, one a line.
root_packages() {
    grep -v '^#' "$(dirname "${BASH_SOURCE[0]}")/host.list"
    dpkg-deb --field "$1" Depends | tr ',' '\n' | sed 's/|.*//; s/(.*)//; s/[[:space:]]//g' | grep .
}

# cached_root DEB: prints the path of a root with the packages for DEB, building it first when the cache lacks it.
cached_root() {
    local packages key dir
    packages=$(root_packages "$1" | sort -u) || return 1
    key=$(printf '%s\n%s %s\n' "$packages" "$fleet_suite" "$fleet_mirror" | sha256sum | cut -c1-16)
    dir=$fleet_cache/$fleet_suite-$key
    if [ ! -d "$dir/root" ]; then
        mkdir -p "$fleet_cache" || return 1
        local building=$dir.building.$$
        rm -rf "$building"
        mkdir -p "$building"
        echo "building a test host root in $dir ($(echo "$packages" | wc -l) packages; cached for later runs)" >&2
        if ! mmdebstrap --quiet --variant=apt --include="$(echo "$packages" | paste -sd,)" \
            "$fleet_suite" "$building/root" "$fleet_mirror" >"$building/log" 2>&1; then
            echo "mmdebstrap failed:" >&2
            tail -20 "$building/log" >&2
            rm -rf "$building"
            return 1
        fi
        echo "$packages" >"$building/packages"
        # Another test may have built the same root meanwhile: keep the first.
        mv -T "$building" "$dir" 2>/dev/null || rm -rf "$building"
    fi
    echo "$dir/root"
}

# Every host started, for stop_hosts: its unshare process and its network namespace.
fleet_pids=()
# Each host's unshare process by its name, for in_host_mounts.
declare -A fleet_host_pids=()
fleet_namespaces=()
# A /24 of 10.0.0.0/8 for this run's veth pairs, chosen by chance so that two runs at once do not meet.
fleet_subnet=10.$((100 + RANDOM % 100)).$((RANDOM % 250))

# host_address N: the address of the N-th host (from 1), at the far end of its veth pair.
host_address() {
    echo "$fleet_subnet.$((4 * $1 + 2))"
}

# add_namespace N NAME: a network namespace with one veth pair to this one, the far end at host_address N.
add_namespace() {
    local n=$1 ns=$2 outer=ptf$$x$1
    ip netns add "$ns" || return 1
    fleet_namespaces+=("$ns")
    ip link add "$outer" type veth peer name eth0 netns "$ns" || return 1
    ip addr add "$fleet_subnet.$((4 * n + 1))/30" dev "$outer"
    ip link set "$outer" up
    ip -n "$ns" addr add "$(host_address "$n")/30" dev eth0
    ip -n "$ns" link set eth0 up
    ip -n "$ns" link set lo up
}

# start_host N NAME ROOT WORK PUBLIC_KEY: host N, named NAME, in a namespace of its own: ROOT under an overlay whose
# changes go to WORK/NAME, with its own host name, /proc, /tmp, /run and pseudo-terminals, and sshd listening on
# host_address N for root with PUBLIC_KEY. Returns once sshd answers; its messages go to WORK/NAME.log.
start_host() {
    local n=$1 name=$2 root=$3 work=$4 key=$5
    local ns=ptf$$-$name dir=$work/$name address
    address=$(host_address "$n")
    add_namespace "$n" "$ns" || return 1
    mkdir -p "$dir/upper" "$dir/work" "$dir/merged"
    cp "$key" "$dir/authorized_keys"
    # Mounts made inside the private mount namespace end with it: stopping sshd, its pid 1, unmounts them all.
    ip netns exec "$ns" unshare --mount --uts --pid --fork --kill-child --propagation private \
        bash -euc '
            dir=$1 root=$2 name=$3 address=$4
            m=$dir/merged
            mount -t overlay overlay -o "lowerdir=$root,upperdir=$dir/upper,workdir=$dir/work" "$m"
            mount -t proc proc "$m/proc"
            mount -t tmpfs tmpfs "$m/tmp"
            mount -t tmpfs tmpfs "$m/run"
            mount -t devpts -o newinstance,ptmxmode=0666 devpts "$m/dev/pts"
            hostname "$name"
            echo "$name" >"$m/etc/hostname"
            mkdir -p "$m/run/sshd" "$m/root/.ssh"
            install -m 600 "$dir/authorized_keys" "$m/root/.ssh/authorized_keys"
            chroot "$m" ssh-keygen -A >/dev/null
            exec chroot "$m" /usr/sbin/sshd -D -e -o "ListenAddress=$address" -o UseDNS=no
        ' start_host "$dir" "$root" "$name" "$address" >"$work/$name.log" 2>&1 &
    fleet_pids+=($!)
    fleet_host_pids[$name]=$!
    local tries
    for tries in $(seq 100); do
        if bash -c "exec 3<>/dev/tcp/$address/22" 2>/dev/null; then return 0; fi
        kill -0 "${fleet_pids[-1]}" 2>/dev/null || break
        sleep 0.1
    done
    echo "$name: sshd did not start on $address:" >&2
    cat "$work/$name.log" >&2
    return 1
}

# in_host_mounts NAME COMMAND...: COMMAND run in host NAME's mount namespace, where its root is WORK/NAME/merged (the
# host's root need not have the command).
in_host_mounts() {
    local name=$1
    shift
    nsenter --target "${fleet_host_pids[$name]}" --mount "$@"
}

# stop_hosts: every host's processes (its sshd and what it started, its mounts with them) and namespaces.
stop_hosts() {
    local pid ns
    # unshare ignores SIGTERM while it waits; SIGKILL takes its child, pid 1 of the host, with it.
    for pid in "${fleet_pids[@]}"; do kill -KILL "$pid" 2>/dev/null || true; done
    for pid in "${fleet_pids[@]}"; do wait "$pid" 2>/dev/null || true; done
    for ns in "${fleet_namespaces[@]}"; do ip netns del "$ns" 2>/dev/null || true; done
    fleet_pids=()
    fleet_host_pids=()
    fleet_namespaces=()
}
