#!/usr/bin/env bash
# A short, bounded libFuzzer run of the FAT reader, seeded with images of the
# drive tests' descriptions. Not part of ctest:  tests/fuzz/run_fat_fuzz.sh [SECONDS]
set -eu
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
seconds=${1:-60}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
clang++ -std=c++17 -g -O1 -fsanitize=fuzzer,address,undefined -I"$root" \
    "$here/fat_fuzz.cpp" "$root/platform/host/fat_volume.cpp" "$root/platform/host/fat_search.cpp" \
    -o "$work/fat_fuzz"
mkdir "$work/corpus"
# Small seeds: the first 64 KiB of each image holds its boot sector, FATs and
# first directories.
for description in "$root"/tests/drives/*.disk; do
  for format in fat12 fat16 fat32; do
    sed "0,/^format/s/^format.*/format $format/" "$description" >"$work/seed.disk"
    python3 "$root/tests/images/mkimage.py" "$work/seed.disk" "$work/seed.img"
    head -c 65536 "$work/seed.img" >"$work/corpus/$(basename "$description" .disk)-$format"
  done
done
"$work/fat_fuzz" -max_total_time="$seconds" -max_len=65536 -timeout=10 "$work/corpus"
