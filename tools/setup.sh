#!/usr/bin/env bash
# Installs the Debian packages that the build and the tests need, when run as
# root; otherwise names the missing ones and stops.
set -eu
need=()
check() { command -v "$1" >/dev/null 2>&1 || need+=("$2"); }
check cmake cmake
check g++ g++
check make make
check ld binutils
check python3 python3
check mformat mtools
check mkfs.fat dosfstools
check fsck.fat dosfstools
check dosbox dosbox
check qemu-system-i386 qemu-system-x86
# The Windows programs and their tests under wine: installed as root, and
# otherwise left out (the build and the tests skip them) with a note.
want=()
command -v x86_64-w64-mingw32-g++-posix >/dev/null 2>&1 || want+=(g++-mingw-w64-x86-64-posix)
command -v wine >/dev/null 2>&1 || want+=(wine)
[ -x /usr/lib/wine/wine64 ] || want+=(wine64)
if [ "$(id -u)" -eq 0 ]; then
  need+=("${want[@]}")
elif [ ${#want[@]} -gt 0 ]; then
  echo "Without ${want[*]} the Windows programs are not built (sudo apt-get install ${want[*]})" >&2
fi
# `setup.sh packaging`: also what make dist and its tests need.
if [ "${1:-}" = packaging ]; then
  check git git
  check dpkg-shlibdeps dpkg-dev
  check fakeroot fakeroot
  check unzip unzip
  check lintian lintian
  check groff groff-base
  check mandoc mandoc
  check man man-db
  # make test's smoke run of the FAT fuzz target: clang and its libFuzzer.
  check clang++ clang
  command -v clang++ >/dev/null 2>&1 && [ -f "$(clang++ -print-file-name=libclang_rt.fuzzer-x86_64.a)" ] ||
    need+=(libclang-rt-14-dev)
fi
[ ${#need[@]} -eq 0 ] && exit 0
mapfile -t need < <(printf '%s\n' "${need[@]}" | sort -u)
if [ "$(id -u)" -ne 0 ]; then
  echo "Missing Debian packages: ${need[*]}" >&2
  echo "Install them with: sudo apt-get install ${need[*]}" >&2
  exit 1
fi
echo "Installing ${need[*]} ..."
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq >/dev/null
apt-get install -y -qq "${need[@]}" >/dev/null
