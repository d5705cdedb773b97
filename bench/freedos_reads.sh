#!/usr/bin/env bash
# Counts the hard-disk sectors that FreeDOS reads under QEMU for TWINSEEK.EXE
# next to one `DIR /S /B` walk of the same disk: 8191 files with 3, 1000 and
# 4000 runs (bench/dos-*.disk). Three boots per disk, each counting QEMU's
# traced IDE sector reads (ide_sector_read): one that runs nothing, one that
# runs `DIR /S /B C:\ >NUL`, one that runs `TWINSEEK C: >NUL`; the boot's own
# reads are taken off the other two. "each read" is how many times TWINSEEK
# read most of the sectors it read: the searches of each directory, over all
# its walks, as FreeDOS's buffers keep little from one search to the next;
# the walks are the probe build's count on the same image at the same heap.
# Then TWINCHECK on bench/twincheck-tree.disk: the sectors that a boot
# running TWINSEEK and then TWINCHECK on its report reads beyond one running
# TWINSEEK alone, against the sectors of the files in the report's runs.
# Run by hand after `make` and
# `cmake --build build --target twinseek_probe`:
#     bench/freedos_reads.sh [BUILD]          (BUILD defaults to build)
# The boot floppy is FREEDOS_BOOT_IMAGE, else ../shared/freedos/FDBOOT.IMG.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
build=$(cd "${1:-$root/build}" && pwd)
boot=${FREEDOS_BOOT_IMAGE:-$(dirname "$root")/shared/freedos/FDBOOT.IMG}
probe=$(find "$build" -name twinseek_probe -type f -perm -u+x | head -n 1)
if [ ! -f "$boot" ]; then
  echo "no FreeDOS boot floppy at $boot (set FREEDOS_BOOT_IMAGE)" >&2
  exit 1
fi
top=$(mktemp -d)
trap 'rm -rf "$top"' EXIT
export MTOOLS_SKIP_CHECK=1

# sectors IMAGE LINE: boots FreeDOS with IMAGE as C: (in the folder $work),
# runs LINE from its AUTOEXEC.BAT, writes the number of sectors read from C:
# and leaves the sectors read, one a line, in $work/read.
sectors() {
  cp "$boot" "$work/boot.img"
  chmod u+w "$work/boot.img"
  printf '@echo off\r\n%s\r\nA:\\OFF.COM\r\n' "$2" >"$work/AUTOEXEC.BAT"
  # mov al,0 / out F4h,al: QEMU's isa-debug-exit device ends the boot.
  printf '\xb0\x00\xe6\xf4\xc3' >"$work/OFF.COM"
  mcopy -o -i "$work/boot.img" "$work/AUTOEXEC.BAT" "$work/OFF.COM" "$build/dos/TWINSEEK.EXE" "$build/dos/TWINCHEC.EXE" ::/
  cp "$1" "$work/disk.img"
  rm -f "$work/trace.log"
  timeout 1200 qemu-system-i386 -accel tcg -cpu 486 -m 16 -display none -nic none -boot a \
    -device isa-debug-exit,iobase=0xf4,iosize=0x04 \
    -drive file="$work/boot.img",format=raw,if=floppy,index=0 \
    -drive file="$work/disk.img",format=raw,if=ide,index=0 \
    -trace enable=ide_sector_read -D "$work/trace.log" </dev/null >/dev/null 2>&1 || true
  # Each line: ide_sector_read sector=N nsectors=M
  sed -n 's/.*ide_sector_read sector=\([0-9]*\) nsectors=\([0-9]*\).*/\1 \2/p' "$work/trace.log" |
    awk '{ for (i = 0; i < $2; i++) print $1 + i }' >"$work/read"
  wc -l <"$work/read"
}

# mode FILE: the count that most of the sectors in FILE are read.
mode() {
  sort -n "$1" | uniq -c | awk '{ n[$1]++ } END { for (c in n) if (n[c] > best) { best = n[c]; m = c }; print m }'
}

# measure NAME: the line of the disk bench/dos-NAME.disk.
measure() {
  name=$1
  work=$top/$name
  mkdir -p "$work"
  image=$work/$name.img
  python3 "${MKIMAGE:-$root/tests/images/mkimage.py}" "$here/dos-$name.disk" "$image"
  none=$(sectors "$image" 'rem')
  dir=$(sectors "$image" 'DIR /S /B C:\ >NUL')
  finder=$(sectors "$image" 'A:\TWINSEEK.EXE C: >NUL')
  each=$(mode "$work/read")
  probed=?
  if [ -n "$probe" ]; then
    DOS_DRIVES="C=$image" PROBE_LOG="$work/probe.log" "$probe" c: >/dev/null </dev/null
    probed=$(awk '{ print $4 }' "$work/probe.log")
  fi
  awk -v n="$name" -v b="$none" -v d="$dir" -v t="$finder" -v e="$each" -v p="$probed" \
    'BEGIN { printf "%-12s %8d %8d %9d %6.3fx %9s %7s\n", n, b, d - b, t - b, (t - b) / (d - b),
             e " times", "scan+" p - 1 }' >"$top/$name.line"
}

# check_reads: TWINCHECK's line, in a folder of its own.
check_reads() {
  work=$top/check
  mkdir -p "$work"
  image=$work/tree.img
  # FreeDOS finds C: on a partitioned disk.
  sed 's/^format fat16 .*/& mbr/' "$here/twincheck-tree.disk" >"$work/tree.disk"
  python3 "${MKIMAGE:-$root/tests/images/mkimage.py}" "$work/tree.disk" "$image"
  seek=$(sectors "$image" 'A:\TWINSEEK.EXE C: >A:\R.LOG')
  both=$(sectors "$image" 'A:\TWINSEEK.EXE C: >A:\R.LOG'$'\r\n''A:\TWINCHEC.EXE A:\R.LOG >NUL')
  DOS_DRIVES="C=$image" TZ=UTC "$build/bin/twinseek" >"$work/report"
  files=$(tr -d '\r' <"$work/report" | awk '/^ [0-9]+ [0-9][0-9]-/ { s += int(($1 + 511) / 512) } END { print s }')
  awk -v c="$((both - seek))" -v f="$files" \
    'BEGIN { printf "TWINCHECK read %d sectors of C:, the files of the runs take %d (%.3fx; goal at most 1.01)\n", c, f, c / f }' \
    >"$top/check.line"
}

# The three disks and the check boot side by side, each in a folder of its own.
for name in few-runs many-runs worst-runs; do measure "$name" & done
check_reads &
wait
printf '%-12s %8s %8s %9s %7s %9s %7s\n' disk boot 'DIR /S' TWINSEEK ratio 'each read' walks
cat "$top/few-runs.line" "$top/many-runs.line" "$top/worst-runs.line"
cat "$top/check.line"
