#!/usr/bin/env bash
# Peak resident memory of TWINSEEK on a 512 MB FAT32 image whose 1500
# directories lie spread over the volume (each holds a file of 300,000 bytes
# besides four small ones), next to the same directories and small files on
# a 32 MB FAT16 image. The image is read through a small cache, so the ratio
# stays near 1 however large the image and however spread its directories.
# Run by hand after `make`:  bench/fat_memory.sh [BUILD]   (BUILD: build;
# TWINSEEK=PATH measures another binary)
set -eu
here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
build=$(cd "${1:-$root/build}" && pwd)
twinseek=${TWINSEEK:-$build/bin/twinseek}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# FORMAT BIG: the description, with a file of BIG bytes in each directory.
describe() {
  echo "format $1"
  for t in $(seq -w 1 30); do
    echo "dir T$t"
    for s in $(seq -w 1 50); do
      echo "dir T$t/S$s"
      echo "many T$t/S$s count=4 size=1+"
      [ "$2" = 0 ] || echo "file T$t/S$s/BIG.DAT size=$2"
    done
  done
}

printf '%-28s %10s %10s %9s\n' image "peak RSS" "wall time" "RSS ratio"
base=
for run in "fat16 size=32768|0|32 MB, directories together" "fat32 size=524288|300000|512 MB, directories spread"; do
  IFS='|' read -r format big name <<<"$run"
  describe "$format" "$big" >"$work/disk"
  python3 "$root/tests/images/mkimage.py" "$work/disk" "$work/img"
  DOS_DRIVES="C=$work/img" /usr/bin/time -f '%M %e' -o "$work/time" "$twinseek" >/dev/null </dev/null
  read -r rss took <"$work/time"
  base=${base:-$rss}
  printf '%-28s %7s KB %9ss %8sx\n' "$name" "$rss" "$took" "$(awk -v a="$rss" -v b="$base" 'BEGIN { printf "%.2f", a / b }')"
done
