#!/usr/bin/env bash
# The build's helper scripts over made-up trees: scripts/test-jobs finds a memory limit on
# its own control group or any group above it (versions 1 and 2), and scripts/check-relro
# fails, rather than passes, when it cannot check.
#   scripts_test.sh SOURCE_DIR
set -uo pipefail
src=${1:?source folder}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
gib=$((1024 * 1024 * 1024))

expect() { # name expected actual
  if [[ $2 == "$3" ]]; then echo "ok   $1"; else echo "FAIL $1: expected $2, got $3"; failures=$((failures + 1)); fi
}

# A fresh tree: /proc/self/cgroup lines in $1, a machine of 8 cores with $2 KiB available.
new_tree() {
  tree=$work/t$RANDOM$RANDOM
  mkdir -p "$tree/sys"
  printf '%b' "$1" >"$tree/cgroup"
  printf 'MemTotal: 99999999 kB\nMemAvailable: %s kB\n' "$2" >"$tree/meminfo"
}
# A version-2 group (path under the root): memory.max, memory.current, inactive_file.
v2_group() {
  mkdir -p "$tree/sys$1"
  echo "$2" >"$tree/sys$1/memory.max"
  echo "$3" >"$tree/sys$1/memory.current"
  echo "anon 0
inactive_file $4" >"$tree/sys$1/memory.stat"
}
# A version-1 memory group: limit_in_bytes, usage_in_bytes, total_inactive_file.
v1_group() {
  mkdir -p "$tree/sys/memory$1"
  echo "$2" >"$tree/sys/memory$1/memory.limit_in_bytes"
  echo "$3" >"$tree/sys/memory$1/memory.usage_in_bytes"
  echo "inactive_file 7
total_inactive_file $4" >"$tree/sys/memory$1/memory.stat"
}
jobs_of_tree() {
  QRX_CGROUP_ROOT=$tree/sys QRX_PROC_CGROUP=$tree/cgroup QRX_MEMINFO=$tree/meminfo QRX_CORES=8 \
    bash "$src/scripts/test-jobs"
}
plenty=$((64 * 1024 * 1024)) # KiB: 64 GiB available, room for every core
unlimited_v1=9223372036854771712

# Shares of 0.75 GiB: 1.6 GiB holds 2, 1 GiB holds 1, 3.1 GiB holds 4.
new_tree '0::/\n' $plenty
v2_group "" max 0 0
expect "no limit anywhere: one a core" 8 "$(jobs_of_tree)"

new_tree '0::/\n' $((1600 * 1024))
expect "no limit, 1.6 GiB available" 2 "$(jobs_of_tree)"

new_tree '0::/user.slice/build.scope\n' $plenty
v2_group "" max 0 0
v2_group /user.slice max 0 0
v2_group /user.slice/build.scope $((16 * gib / 10)) 0 0
expect "v2: the limit of the process's own group" 2 "$(jobs_of_tree)"

new_tree '0::/user.slice/build.scope\n' $plenty
v2_group "" max 0 0
v2_group /user.slice $((1 * gib)) 0 0
v2_group /user.slice/build.scope max 0 0
expect "v2: the limit of a parent group" 1 "$(jobs_of_tree)"

new_tree '0::/a/b\n' $plenty
v2_group /a $((4 * gib)) $((4 * gib)) $((31 * gib / 10))
v2_group /a/b max 0 0
expect "v2: the inactive page cache counts as free" 4 "$(jobs_of_tree)"

new_tree '0::/a/b\n' $plenty
v2_group /a $((1 * gib)) $((2 * gib)) 0
v2_group /a/b max 0 0
expect "v2: usage above the limit still runs one" 1 "$(jobs_of_tree)"

new_tree '0::/x\n' $plenty
mkdir -p "$tree/sys/unified"
: >"$tree/sys/unified/cgroup.controllers"
v2_group /unified/x $((16 * gib / 10)) 0 0
expect "v2 in the hybrid layout" 2 "$(jobs_of_tree)"

new_tree '4:memory:/docker/c1\n3:cpu:/\n0::/\n' $plenty
v1_group "" $unlimited_v1 0 0
v1_group /docker $unlimited_v1 0 0
v1_group /docker/c1 $((16 * gib / 10)) 0 0
expect "v1: the limit of the process's own group" 2 "$(jobs_of_tree)"

new_tree '5:cpu,memory:/docker/c1\n0::/\n' $plenty
v1_group "" $unlimited_v1 0 0
v1_group /docker $((1 * gib)) 0 0
v1_group /docker/c1 $unlimited_v1 0 0
expect "v1: the limit of a parent group (memory beside other controllers)" 1 "$(jobs_of_tree)"

new_tree '4:memory:/docker/c1\n' $plenty
v1_group "" $((31 * gib / 10)) 0 0
expect "v1: a group path the container does not show: its root's limit" 4 "$(jobs_of_tree)"

new_tree '4:memory:/a\n' $plenty
v1_group "" $unlimited_v1 0 0
v1_group /a $((2 * gib)) $((2 * gib)) $((16 * gib / 10))
expect "v1: the inactive page cache counts as free" 2 "$(jobs_of_tree)"

new_tree '4:memory:/a\n0::/b\n' $plenty
v1_group /a $((4 * gib)) 0 0
v2_group /b $((1 * gib)) 0 0
expect "both versions: the tighter limit" 1 "$(jobs_of_tree)"

# check-relro: a loadable program passes; what cannot be checked fails.
relro() { "$BASH" "$src/scripts/check-relro" "$@" >/dev/null 2>&1; echo $?; }
mkdir -p "$work/prog" "$work/empty" "$work/bin"
cp "$(type -P true)" "$work/prog/true"
expect "check-relro: a loadable program" 0 "$(relro "$work/prog")"
expect "check-relro: a folder that does not exist" 2 "$(relro "$work/prog" "$work/missing")"
expect "check-relro: a folder without programs" 2 "$(relro "$work/empty")"
printf '\177ELF-not-really' >"$work/empty/broken"
chmod +x "$work/empty/broken"
expect "check-relro: a file whose headers cannot be read" 2 "$(relro "$work/empty")"
for tool in getconf head od tr find grep cat; do ln -s "$(type -P $tool)" "$work/bin/$tool"; done
expect "check-relro: without readelf" 2 "$(PATH=$work/bin relro "$work/prog")"

echo "$failures failed"
(( failures == 0 ))
