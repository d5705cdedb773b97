#!/usr/bin/env bash
# Times TWINSEEK then TWINCHECK (the report piped in) on a tree of true and
# false multiples, bench/twincheck-tree.disk, laid out as a host folder and
# as a FAT16 image, next to `jdupes -r` on the folder (the baseline, timed
# in the same run), and prints the ratios; then the bytes that TWINCHECK
# reads (twincheck_probe, of `make test`) against the bytes of the files in
# the report's runs. jdupes is a Debian package: installed with apt when run
# as root, else named and its timing left out.
# Run by hand after `make test`:  bench/twincheck.sh [BUILD]   (BUILD: build)
set -eu
here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
build=$(cd "${1:-$root/build}" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

if ! command -v jdupes >/dev/null; then
  if [ "$(id -u)" = 0 ]; then
    apt-get install -y -q jdupes >/dev/null
  else
    echo "jdupes is missing (apt-get install jdupes, as root): no baseline"
  fi
fi

. "$here/timing.sh"
seek() { DOS_DRIVES="C=$1" TZ=UTC "$build/bin/twinseek"; }
pipeline() { DOS_DRIVES="C=$1" TZ=UTC "$build/bin/twinseek" | DOS_DRIVES="C=$1" TZ=UTC "$build/bin/twincheck" || [ $? -le 1 ]; }
baseline() { jdupes -r -q "$1"; }
summary() { grep -a -o 'Checked [0-9]* runs\? of multiples: [0-9]* confirmed, [0-9]* in groups, [0-9]* split' "$work/out" || echo '?'; }

desc=$here/twincheck-tree.disk
python3 "$root/tests/images/mkimage.py" "$desc" "$work/tree.img"
python3 "$root/tests/twinseek/run_cases.py" --folder "$desc" "$work/tree"

printf '%-7s %9s %9s %9s %13s\n' drive twinseek pipeline jdupes pipeline/jd
jd=
if command -v jdupes >/dev/null; then jd=$(best baseline "$work/tree"); fi
for drive in folder image; do
  path=$work/tree
  [ $drive = folder ] || path=$work/tree.img
  alone=$(best seek "$path")
  both=$(best pipeline "$path")
  result=$(summary)
  printf '%-7s %8ss %8ss %8ss %12sx   %s\n' $drive "$alone" "$both" "${jd:--}" \
    "$([ -n "$jd" ] && ratio "$both" "$jd" || echo -)" "$result"
done
echo "goals: pipeline/jdupes at most 1.0 on the folder, at most 0.5 on the image"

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
