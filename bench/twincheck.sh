#!/usr/bin/env bash
# Times TWINSEEK, and TWINSEEK then TWINCHECK (the report piped in), on trees
# laid out as a host folder and as a FAT16 image, next to the physical limit
# of the check, timed in the same rounds: one metadata walk of the folder and
# one read of every file of the report's runs with a 1 MiB buffer
# (bench/limit.c). The trees:
#   tree      bench/twincheck-tree.disk, 64 MB of true and false multiples
#   project   this source tree's files, sizes and stamps
#   onedir    8000 files in one directory, 4000 true pairs
#   spread    the same pairs spread over 40 directories
# Each figure is the median of interleaved rounds (ROUNDS, default 11) with
# its range. Then the instructions that callgrind counts in TWINCHECK on
# onedir against spread, and the bytes that TWINCHECK reads (twincheck_probe,
# of `make test`) against the bytes of the files in the report's runs.
# Run by hand after `make test`:  bench/twincheck.sh [BUILD]   (BUILD: build)
set -eu
here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
build=$(cd "${1:-$root/build}" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
rounds_wanted=${ROUNDS:-11}

. "$here/timing.sh"
seek() { DOS_DRIVES="C=$1" TZ=UTC "$build/bin/twinseek"; }
pipeline() { DOS_DRIVES="C=$1" TZ=UTC "$build/bin/twinseek" | DOS_DRIVES="C=$1" TZ=UTC "$build/bin/twincheck" || [ $? -le 1 ]; }
summary() { grep -a -o 'Checked [0-9]* runs[^.]*' "$work/out" || echo '?'; }
cc -O2 -o "$work/limit" "$here/limit.c"

# A folder changed within the last second is watched (platform/host/linux/
# folder_reading.cpp): wait until the trees are as a user's old ones are.
settle() {
  local newest
  newest=$(find "$@" -printf '%T@\n%C@\n' | sort -n | tail -1)
  while awk -v t="$newest" -v n="$(now)" 'BEGIN { exit !(n < t + 1.2) }'; do sleep 0.2; done
}

{ echo "format fat16 size=65536"; echo "dir D"
  for k in A B; do echo "many D count=4000 size=100+ fill=0x41 name=\"$k####.DAT\""; done; } >"$work/onedir.disk"
{ echo "format fat16 size=65536"
  for d in $(seq 1 40); do
    echo "dir D$d"
    for k in A B; do echo "many D$d count=100 size=$((d * 100))+ fill=0x41 name=\"$k###.DAT\""; done
  done; } >"$work/spread.disk"
mkdir "$work/source"
git -C "$root" archive HEAD | tar -x -C "$work/source"
python3 "$here/tree_description.py" "$work/source" "$work/project.disk"
cp "$here/twincheck-tree.disk" "$work/tree.disk"

trees="tree project onedir spread"
for name in $trees; do
  python3 "$root/tests/images/mkimage.py" "$work/$name.disk" "$work/$name.img"
  python3 "$root/tests/twinseek/run_cases.py" --folder "$work/$name.disk" "$work/$name"
  # The run files' folder paths, for the limit.
  seek "$work/$name" >"$work/$name.report"
  python3 - "$work/$name" "$work/$name.report" >"$work/$name.files" <<'EOF'
import os, re, sys
for line in open(sys.argv[2], "rb").read().decode("latin-1").split("\r\n"):
    if not line.startswith("C:\\"):
        continue
    path = line
    while not os.path.isfile(os.path.join(sys.argv[1], path[3:].replace("\\", "/"))) and re.search(r" [hrs]$", path):
        path = path[:-2]
    print(os.path.join(sys.argv[1], path[3:].replace("\\", "/")))
EOF
  eval "seek_folder_$name() { seek '$work/$name'; }; seek_image_$name() { seek '$work/$name.img'; }"
  eval "pipe_folder_$name() { pipeline '$work/$name'; }; pipe_image_$name() { pipeline '$work/$name.img'; }"
  eval "limit_$name() { '$work/limit' '$work/$name' '$work/$name.files'; }"
done
settle "$work"

printf '%-8s %-6s %-24s %-24s %-24s %-18s %s\n' tree drive "twinseek s" "pipeline s" "limit s" "pipeline/limit" result
for name in $trees; do
  rounds "$rounds_wanted" "limit_$name" "seek_folder_$name" "pipe_folder_$name" "seek_image_$name" "pipe_image_$name"
  for drive in folder image; do
    took "pipe_${drive}_$name" >/dev/null
    printf '%-8s %-6s %-24s %-24s %-24s %-18s %s\n' "$name" "$drive" "$(median "seek_${drive}_$name")" \
      "$(median "pipe_${drive}_$name")" "$(median "limit_$name")" "$(against "pipe_${drive}_$name" "limit_$name")" \
      "$(summary)"
  done
done
echo "goals: pipeline/limit at most 1.2 on the folder, at most 0.8 on the image"

# Instructions that callgrind counts in one run of TWINCHECK on a report.
instructions() {
  DOS_DRIVES="C=$1" TZ=UTC valgrind --tool=callgrind --callgrind-out-file="$work/cg" \
    "$build/bin/twincheck" "$2" >/dev/null 2>"$work/cg.log" || true
  sed -n 's/^summary: *//p' "$work/cg"
}
if command -v valgrind >/dev/null; then
  for drive in folder image; do
    one=$work/onedir
    two=$work/spread
    [ $drive = folder ] || { one=$one.img; two=$two.img; }
    seek "$one" >"$work/one.report"
    seek "$two" >"$work/two.report"
    a=$(instructions "$one" "$work/one.report")
    b=$(instructions "$two" "$work/two.report")
    printf 'callgrind, TWINCHECK, %s: %s instructions for 8000 files in one directory, %s over 40 (%sx; goal at most 2)\n' \
      $drive "$a" "$b" "$(ratio "$a" "$b")"
  done
fi

if [ -x "$build/tests/bin/twincheck_probe" ]; then
  for drive in folder image; do
    path=$work/tree
    [ $drive = folder ] || path=$work/tree.img
    seek "$path" >"$work/report"
    DOS_DRIVES="C=$path" TWINCHECK_COUNTS="$work/counts" "$build/tests/bin/twincheck_probe" <"$work/report" >/dev/null || true
    read_bytes=$(awk '$1 == "read" { print $2 }' "$work/counts")
    listed=$(tr -d '\r' <"$work/report" | awk '/^ [0-9]+ [0-9][0-9]-/ { s += $1 } END { printf "%d", s }')
    printf '%-7s TWINCHECK read %s bytes of the %s in the runs (%sx)\n' $drive "$read_bytes" "$listed" \
      "$(ratio "$read_bytes" "$listed")"
  done
else
  echo "no $build/tests/bin/twincheck_probe (make test builds it): bytes read not counted"
fi
