#!/usr/bin/env bash
# Times TWINSEEK on a FAT16 image and on a host folder made from the same
# description, next to one walk of the folder by find (the baseline, timed
# in the same run), and prints the ratios:
#   many-runs    8191 files, 4000 runs (the worst case the finder allows)
#   few-runs     8191 files, 10 runs
#   include      a copy of /usr/include (or INCLUDE) with its own mtimes
#   include-one  the same files, one mtime for all
# each figure the median of interleaved rounds (ROUNDS, default 11) with its
# range, the ratios taken within each round, beside one bare walk of the
# folder (bench/limit.c: an lstat of every entry, nothing else), the least
# a walk costs; the system calls that TWINSEEK and find make for each
# directory of the include tree (strace); and TWINSEEK on an empty folder
# drive, with the directory watches allowed and with none, against
# /bin/true timed in the same rounds.
# Then the instructions that callgrind counts: in many-runs, on the image and
# on the folder; on a folder for N files in N/2 runs, N from 1000 to 8191,
# each directory checked by stat at each search, and the exponent of their
# growth.
# Run by hand after `make`:  bench/twinseek.sh [BUILD]   (BUILD: build)
set -eu
here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
build=$(cd "${1:-$root/build}" && pwd)
include=${INCLUDE:-/usr/include}
rounds_wanted=${ROUNDS:-11}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

. "$here/timing.sh"
finder() { DOS_DRIVES="C=$1" TZ=UTC "$build/bin/twinseek"; }
walk() { find "$1" -type f -printf '%s %T@\n' | sort | uniq -d; }
runs() { grep -a -o 'Found [0-9]* runs\|No multiples' "$work/out" || echo '?'; }
# A folder drive that cannot watch a directory (DOS_DRIVE_WATCHES=0) reads
# it again at every search until its last change is a second older than
# the reading (SettleNanoseconds in platform/host/linux/folder_reading.cpp):
# a folder just made would cost its listing at every search, not once.
settle() {
  local newest
  newest=$(find "$1" -type d -printf '%T@\n%C@\n' | sort -n | tail -1)
  while awk -v t="$newest" -v n="$(now)" 'BEGIN { exit !(n < t + 1.2) }'; do sleep 0.2; done
}

cc -O2 -o "$work/limit" "$here/limit.c"
python3 "$here/tree_description.py" "$include" "$work/include.disk"
python3 "$here/tree_description.py" "$include" "$work/include-one.disk" --stamp '2000-01-01 00:00:00'
cp "$here/twinseek-many-runs.disk" "$work/many-runs.disk"
cp "$here/twinseek-few-runs.disk" "$work/few-runs.disk"

# calls_per_directory TREE COMMAND...: the system calls of one run of the
# command, its children's too, for each directory of TREE.
calls_per_directory() {
  local tree=$1 dirs
  shift
  dirs=$(find "$tree" -type d | wc -l)
  strace -f -c -o "$work/calls" "$@" >/dev/null 2>&1 || true
  # The total line: "100.00 SECONDS USECS/CALL CALLS [ERRORS] total".
  awk -v d="$dirs" '$NF == "total" { printf "%.1f", $4 / d }' "$work/calls"
}

printf '%-12s %-16s %-24s %-24s %-24s %-24s %-18s %-18s %s\n' tree result image folder "find walk" "bare walk" \
  image/walk folder/walk bare/walk
for name in many-runs few-runs include include-one; do
  desc=$work/$name.disk
  python3 "$root/tests/images/mkimage.py" "$desc" "$work/$name.img"
  python3 "$root/tests/twinseek/run_cases.py" --folder "$desc" "$work/$name"
  settle "$work/$name"
  eval "on_image() { finder '$work/$name.img'; }; on_folder() { finder '$work/$name'; }; on_walk() { walk '$work/$name'; }
    on_bare() { '$work/limit' '$work/$name' /dev/null; }"
  took on_image >/dev/null
  result=$(runs)
  took on_folder >/dev/null
  [ "$(runs)" = "$result" ] || result="$result (folder: $(runs))"
  rounds "$rounds_wanted" on_image on_folder on_walk on_bare
  printf '%-12s %-16s %-24s %-24s %-24s %-24s %-18s %-18s %s\n' "$name" "$result" "$(median on_image)" \
    "$(median on_folder)" "$(median on_walk)" "$(median on_bare)" "$(against on_image on_walk)" \
    "$(against on_folder on_walk)" "$(against on_bare on_walk)"
  if [ "$name" = include ] && command -v strace >/dev/null; then
    calls_seek=$(DOS_DRIVES="C=$work/$name" TZ=UTC calls_per_directory "$work/$name" "$build/bin/twinseek")
    calls_find=$(calls_per_directory "$work/$name" find "$work/$name" -type f -printf '%s %T@\n')
    calls_files=$(awk -v f="$(find "$work/$name" -mindepth 1 | wc -l)" -v d="$(find "$work/$name" -type d | wc -l)" \
      'BEGIN { printf "%.1f", f / d }')
    include_calls="system calls a directory, include ($calls_files entries a directory): twinseek $calls_seek, find $calls_find"
  fi
  rm -rf "$work/$name.img"
done
echo "goal: folder/walk at most 0.8"
[ -z "${include_calls:-}" ] || echo "$include_calls"

# An empty folder drive: the exit of a program that watched a directory
# waits for the kernel's teardown of its watches.
mkdir "$work/empty"
settle "$work/empty"
empty_watched() { finder "$work/empty"; }
empty_unwatched() { DOS_DRIVE_WATCHES=0 finder "$work/empty"; }
# A program that does nothing, started the same way: what a start and an
# exit cost on this machine.
bare_start() { TZ=UTC /bin/true; }
# A small folder changed just before each run (a new empty file, made by the
# shell itself), which a stat cannot tell from one changed again after.
mkdir "$work/fresh"
fresh_made=0
fresh_changed() { : >"$work/fresh/f$((fresh_made += 1))"; finder "$work/fresh"; }
rounds "$((rounds_wanted * 3))" empty_watched empty_unwatched fresh_changed bare_start
printf 'empty folder drive: %s s with watches allowed, %s s with none (goal: at most 0.002 both); /bin/true %s s\n' \
  "$(median empty_watched)" "$(median empty_unwatched)" "$(median bare_start)"
printf 'empty folder drive / /bin/true: %s with watches allowed, %s with none; changed just now: %s\n' \
  "$(against empty_watched bare_start)" "$(against empty_unwatched bare_start)" "$(against fresh_changed bare_start)"

# Instructions that callgrind counts in one run of the finder.
# The child that a folder drive leaves the watches' teardown to is counted
# apart, in a file of its own: the program's is the larger.
instructions() {
  rm -f "$work"/cg.*
  DOS_DRIVES="C=$1" TZ=UTC valgrind --tool=callgrind --callgrind-out-file="$work/cg.%p" \
    "$build/bin/twinseek" >/dev/null 2>"$work/cg.log"
  sed -n 's/^summary: *//p' "$work"/cg.[0-9]* | sort -n | tail -1
}

if command -v valgrind >/dev/null; then
  python3 "$root/tests/images/mkimage.py" "$work/many-runs.disk" "$work/many-runs.img"
  printf 'callgrind, many-runs: %s instructions on the image, %s on the folder\n' \
    "$(instructions "$work/many-runs.img")" "$(instructions "$work/many-runs")"
  echo "callgrind, folder of N files in N/2 runs of two:"
  first=
  for n in 1000 2000 4000 8191; do
    half=$((n / 2 < 4000 ? n / 2 : 4000))
    { echo "format fat16 size=32768"; echo "dir A"; echo "many A count=$half size=1+"
      echo "dir B"; echo "many B count=$half size=1+"; echo "dir C"; echo "many C count=$((n - 2 * half)) size=100001+"; } >"$work/n$n.disk"
    python3 "$root/tests/twinseek/run_cases.py" --folder "$work/n$n.disk" "$work/n$n"
    settle "$work/n$n"
    ir=$(DOS_DRIVE_WATCHES=0 instructions "$work/n$n")
    printf '  N=%-5s %14s instructions\n' "$n" "$ir"
    [ -n "$first" ] || first="$n $ir"
    last="$n $ir"
  done
  awk -v a="$first" -v b="$last" 'BEGIN { split(a, x, " "); split(b, y, " ");
    printf "  growth from N=%d to N=%d: N^%.2f\n", x[1], y[1], log(y[2] / x[2]) / log(y[1] / x[1]) }'
fi
