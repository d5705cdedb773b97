#!/usr/bin/env bash
# Times TWINSEEK on a FAT16 image and on a host folder made from the same
# description, next to one walk of the folder by find (the baseline, timed
# in the same run), and prints the ratios:
#   many-runs    8191 files, 4000 runs (the worst case the finder allows)
#   few-runs     8191 files, 10 runs
#   include      a copy of /usr/include (or INCLUDE) with its own mtimes
#   include-one  the same files, one mtime for all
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

python3 "$here/tree_description.py" "$include" "$work/include.disk"
python3 "$here/tree_description.py" "$include" "$work/include-one.disk" --stamp '2000-01-01 00:00:00'
cp "$here/twinseek-many-runs.disk" "$work/many-runs.disk"
cp "$here/twinseek-few-runs.disk" "$work/few-runs.disk"

printf '%-12s %-16s %9s %9s %9s %11s %11s\n' tree result image folder "find walk" image/walk folder/walk
for name in many-runs few-runs include include-one; do
  desc=$work/$name.disk
  python3 "$root/tests/images/mkimage.py" "$desc" "$work/$name.img"
  python3 "$root/tests/twinseek/run_cases.py" --folder "$desc" "$work/$name"
  settle "$work/$name"
  image=$(best finder "$work/$name.img")
  result=$(runs)
  folder=$(best finder "$work/$name")
  [ "$(runs)" = "$result" ] || result="$result (folder: $(runs))"
  single=$(best walk "$work/$name")
  printf '%-12s %-16s %8ss %8ss %8ss %10sx %10sx\n' "$name" "$result" "$image" "$folder" "$single" \
    "$(ratio "$image" "$single")" "$(ratio "$folder" "$single")"
  rm -rf "$work/$name.img"
done

# Instructions that callgrind counts in one run of the finder.
instructions() {
  DOS_DRIVES="C=$1" TZ=UTC valgrind --tool=callgrind --callgrind-out-file="$work/cg" \
    "$build/bin/twinseek" >/dev/null 2>"$work/cg.log"
  sed -n 's/^summary: *//p' "$work/cg"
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
