#!/usr/bin/env bash
# Times TWINSEEK.EXE in DOSBox next to the host build on the same FAT images:
# 8191 files with few runs, and with many runs. Run by hand after `make`:
#     bench/dos.sh [BUILD]            (BUILD defaults to build)
# Prints, per image, the elapsed time that each program writes on its closing
# line, and the wall-clock time of each run (DOSBox's includes its start-up).
set -eu
here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
build=$(cd "${1:-$root/build}" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

now() { date +%s.%N; }
since() { awk -v a="$1" -v b="$(now)" 'BEGIN { printf "%.2f", b - a }'; }
elapsed() { tail -n 1 "$1" | sed -n 's/.*ELAPSED: \([0-9:.]*\).*/\1/p' | tr -d '\r'; }

printf '%-14s %-11s %12s %12s\n' image build ELAPSED wall-clock
for name in few-runs many-runs; do
  image=$work/$name.img
  python3 "${MKIMAGE:-$root/tests/images/mkimage.py}" "$here/dos-$name.disk" "$image"

  start=$(now)
  DOS_DRIVES="C=$image" "$build/bin/twinseek" c: >"$work/host.out" </dev/null
  host_wall=$(since "$start")

  mkdir -p "$work/out" "$work/home"
  cat >"$work/dosbox.conf" <<CONF
[dosbox]
memsize=16
[cpu]
core=dynamic
cycles=fixed 300000
[mixer]
nosound=true
[autoexec]
mount e $work/out
mount f $build/dos
imgmount c $image -t hdd
c:
f:\\TWINSEEK.EXE c: >e:\\DOS.OUT
exit
CONF
  start=$(now)
  HOME=$work/home SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy \
    dosbox -conf "$work/dosbox.conf" -noconsole -exit >/dev/null 2>&1 </dev/null
  dos_wall=$(since "$start")

  runs=$(grep -a -o 'Found [0-9]* runs' "$work/host.out" || echo 'no runs')
  printf '%-14s %-11s %12s %11ss   %s\n' "$name" host "$(elapsed "$work/host.out")" "$host_wall" "$runs"
  printf '%-14s %-11s %12s %11ss\n' "$name" "DOSBox" "$(elapsed "$work/out/DOS.OUT")" "$dos_wall"
  if ! cmp -s <(head -n -1 "$work/host.out") <(head -n -1 "$work/out/DOS.OUT"); then
    echo "  (the two reports differ)"
  fi
  rm -f "$work/out/DOS.OUT"
done
