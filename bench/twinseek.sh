#!/usr/bin/env bash
# Times TWINSEEK over 8191 files, on a FAT image and on a host folder made
# from the same description, with 4000 runs (the worst case: 4000 complete
# walks in the report) and with 10, next to one walk of the folder by find.
# Run by hand after `make`:  bench/twinseek.sh [BUILD]   (BUILD: build)
set -eu
here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
build=$(cd "${1:-$root/build}" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

now() { date +%s.%N; }
# Best wall-clock time of three runs of a command, in seconds.
best() {
  local least= start took
  for _ in 1 2 3; do
    start=$(now)
    "$@" >"$work/out" </dev/null
    took=$(awk -v a="$start" -v b="$(now)" 'BEGIN { printf "%.3f", b - a }')
    if [ -z "$least" ] || awk -v t="$took" -v l="$least" 'BEGIN { exit !(t < l) }'; then least=$took; fi
  done
  echo "$least"
}
finder() { DOS_DRIVES="C=$1" TZ=UTC "$build/bin/twinseek"; }
walk() { find "$1" -type f -printf '%s %T@\n' | sort | uniq -d; }
runs() { grep -a -o 'Found [0-9]* runs\|No multiples' "$work/out" || echo '?'; }

printf '%-10s %-14s %10s %10s %12s %9s\n' tree result "FAT image" folder "single walk" "folder/walk"
for name in many-runs few-runs; do
  desc=$here/twinseek-$name.disk
  python3 "$root/tests/images/mkimage.py" "$desc" "$work/$name.img"
  python3 "$root/tests/twinseek/run_cases.py" --folder "$desc" "$work/$name"
  image=$(best finder "$work/$name.img")
  result=$(runs)
  folder=$(best finder "$work/$name")
  [ "$(runs)" = "$result" ] || result="$result (folder: $(runs))"
  single=$(best walk "$work/$name")
  ratio=$(awk -v f="$folder" -v s="$single" 'BEGIN { printf "%.1f", (s > 0 ? f / s : 0) }')
  printf '%-10s %-14s %9ss %9ss %11ss %8sx\n' "$name" "$result" "$image" "$folder" "$single" "$ratio"
done
