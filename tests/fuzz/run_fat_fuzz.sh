#!/usr/bin/env bash
# A libFuzzer run of the FAT reader under ASan and UBSan, seeded with images
# of the drive tests' descriptions: as FAT12 and FAT16 cut to their first
# 64 KiB, and as FAT32 volumes as small as FAT32 goes (65525 clusters of one
# sector, one FAT, three reserved sectors) cut after their last data, 260 to
# 370 KiB each. ctest runs it for 3000 inputs (fuzz_fat_smoke); a longer run:
#
#   tests/fuzz/run_fat_fuzz.sh [SECONDS] [LIBFUZZER OPTION...]   (SECONDS: 60; 0 for no bound)
#   tests/fuzz/run_fat_fuzz.sh 0 -runs=10000000                 ten million executions
#
# CORPUS=DIR keeps the corpus there between runs (default: a temporary folder).
# COVERAGE=1 replays the corpus afterwards through a build with coverage
# counters and prints llvm-cov's report of the reader's files.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
seconds=${1:-60}
[ $# -gt 0 ] && shift
for tool in clang++ mkfs.fat mcopy python3; do
  if ! command -v $tool >/dev/null; then
    echo "run_fat_fuzz.sh: $tool is missing (tools/setup.sh packaging installs it)" >&2
    exit 1
  fi
done
if [ ! -f "$(clang++ -print-file-name=libclang_rt.fuzzer-x86_64.a)" ]; then
  echo "run_fat_fuzz.sh: clang's libFuzzer runtime is missing (Debian: libclang-rt-14-dev)" >&2
  exit 1
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
corpus=${CORPUS:-$work/corpus}
mkdir -p "$corpus"
reader=("$root/platform/host/fat/volume.cpp" "$root/platform/host/fat/chain.cpp" "$root/platform/host/fat/search.cpp"
        "$root/platform/host/fat/file.cpp")
# The image is read through the system's own calls (os.h).
system=("$root/platform/host/linux/os.cpp")
clang++ -std=c++17 -g -O1 -fsanitize=fuzzer,address,undefined -I"$root" "$here/fat_fuzz.cpp" "${reader[@]}" \
    "${system[@]}" -o "$work/fat_fuzz"

export MTOOLS_SKIP_CHECK=1
for description in "$root"/tests/drives/*.disk; do
  name=$(basename "$description" .disk)
  for format in fat12 fat16; do
    sed "0,/^format/s/^format.*/format $format/" "$description" >"$work/seed.disk"
    python3 "$root/tests/images/mkimage.py" "$work/seed.disk" "$work/seed.img"
    head -c 65536 "$work/seed.img" >"$corpus/$name-$format"
  done
  # FAT32: the description laid out as a folder and copied onto the small volume.
  rm -rf "$work/tree" "$work/seed.img"
  python3 "$root/tests/twinseek/run_cases.py" --folder "$description" "$work/tree"
  mkfs.fat -F 32 -f 1 -R 3 -s 1 -S 512 -C "$work/seed.img" 33280 >/dev/null
  if [ -n "$(ls -A "$work/tree")" ]; then mcopy -s -i "$work/seed.img" "$work/tree"/* ::; fi
  python3 - "$work/seed.img" "$corpus/$name-fat32" <<'EOF'
import sys
data = open(sys.argv[1], "rb").read().rstrip(b"\0")
open(sys.argv[2], "wb").write(data + b"\0" * (-len(data) % 512))
EOF
done
longest=$(wc -c "$corpus"/* | sort -n | tail -2 | head -1 | awk '{ print $1 }')
"$work/fat_fuzz" -max_total_time="$seconds" -max_len="$longest" -timeout=10 -print_final_stats=1 "$@" "$corpus"

if [ "${COVERAGE:-0}" = 1 ]; then
  clang++ -std=c++17 -O1 -fprofile-instr-generate -fcoverage-mapping -fsanitize=fuzzer -I"$root" \
      "$here/fat_fuzz.cpp" "${reader[@]}" "${system[@]}" -o "$work/fat_cover"
  LLVM_PROFILE_FILE="$work/cover.profraw" "$work/fat_cover" -runs=0 "$corpus" >/dev/null 2>&1
  llvm-profdata merge -o "$work/cover.profdata" "$work/cover.profraw"
  llvm-cov report "$work/fat_cover" -instr-profile="$work/cover.profdata" "${reader[@]}"
fi
