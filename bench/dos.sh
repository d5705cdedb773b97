#!/usr/bin/env bash
# Times TWINSEEK.EXE in DOSBox next to the host build on the same FAT images
# of 8191 files: 3 runs, 1000 runs and 4000 runs (the worst case). Then times
# the detection alone with DETECT.EXE (bench/detect.cpp): sorting, and in
# place as with no memory to spare. Run by hand after `make`:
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

# dosbox IMAGE COMMAND: runs COMMAND on drive C: holding IMAGE, output in $work/out
dosbox_run() {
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
mount g $build/tests/dos
imgmount c $1 -t hdd
c:
$2
exit
CONF
  HOME=$work/home SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy \
    dosbox -conf "$work/dosbox.conf" -noconsole -exit >/dev/null 2>&1 </dev/null
}

printf '%-14s %-11s %12s %12s\n' image build ELAPSED wall-clock
for name in few-runs many-runs worst-runs; do
  image=$work/$name.img
  python3 "${MKIMAGE:-$root/tests/images/mkimage.py}" "$here/dos-$name.disk" "$image"

  start=$(now)
  DOS_DRIVES="C=$image" "$build/bin/twinseek" c: >"$work/host.out" </dev/null
  host_wall=$(since "$start")

  start=$(now)
  dosbox_run "$image" 'f:\TWINSEEK.EXE c: >e:\DOS.OUT'
  dos_wall=$(since "$start")

  runs=$(grep -a -o 'Found [0-9]* runs' "$work/host.out" || echo 'no runs')
  printf '%-14s %-11s %12s %11ss   %s\n' "$name" host "$(elapsed "$work/host.out")" "$host_wall" "$runs"
  printf '%-14s %-11s %12s %11ss\n' "$name" "DOSBox" "$(elapsed "$work/out/DOS.OUT")" "$dos_wall"
  if ! cmp -s <(head -n -1 "$work/host.out") <(head -n -1 "$work/out/DOS.OUT"); then
    echo "  (the two reports differ)"
  fi
  rm -f "$work/out/DOS.OUT"
done

# The detection alone, 8191 stamps, in DOSBox: its share of the runs above.
dosbox_run "$work/few-runs.img" 'g:\DETECT.EXE >e:\DETECT.OUT'
echo "detection of 8191 files in DOSBox:"
tr -d '\r' <"$work/out/DETECT.OUT" | grep -a 'runs in' | sed 's/^\.*/  /'
