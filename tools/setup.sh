#!/usr/bin/env bash
# Installs the Debian packages that one job needs, when run as root; otherwise
# names the missing ones and stops (or, for what a job can do without, notes
# what is left out).
#
#   setup.sh demo        make demo: the Linux finder and the demo image
#   setup.sh build       make: also the Windows programs (MinGW-w64)
#   setup.sh test        make test: also DOSBox, QEMU, wine, clang (the fuzz
#                        smoke run) and what the packaging tests need
#   setup.sh packaging   make dist: the tools that make and check packages
set -eu
job=${1:-demo}
need=() want=()
check() { command -v "$1" >/dev/null 2>&1 || need+=("$2"); }
# What is left out, with a note, when it cannot be installed.
optional() { command -v "$1" >/dev/null 2>&1 || want+=("$2"); }

check cmake cmake
check g++ g++
check make make
check ld binutils
check python3 python3
check mformat mtools
check mkfs.fat dosfstools
check fsck.fat dosfstools
packaging() {
  check dpkg-shlibdeps dpkg-dev
  check dh debhelper
  check fakeroot fakeroot
  check unzip unzip
  check lintian lintian
  check hardening-check devscripts
  check groff groff-base
  check mandoc mandoc
  check man man-db
}
case $job in
  demo) ;;
  build)
    optional x86_64-w64-mingw32-g++-posix g++-mingw-w64-x86-64-posix ;;
  test)
    optional x86_64-w64-mingw32-g++-posix g++-mingw-w64-x86-64-posix
    optional wine wine
    [ -x /usr/lib/wine/wine64 ] || want+=(wine64)
    check dosbox dosbox
    check qemu-system-i386 qemu-system-x86
    # make test's smoke run of the FAT fuzz target: clang and its libFuzzer.
    check clang++ clang
    command -v clang++ >/dev/null 2>&1 && [ -f "$(clang++ -print-file-name=libclang_rt.fuzzer-x86_64.a)" ] ||
      need+=(libclang-rt-14-dev)
    packaging ;;
  packaging) packaging ;;
  *) echo "setup.sh: no job $job (demo, build, test, packaging)" >&2; exit 2 ;;
esac

if [ "$(id -u)" -eq 0 ]; then
  need+=("${want[@]}")
elif [ ${#want[@]} -gt 0 ]; then
  echo "Without ${want[*]} the Windows programs are not built or tested (sudo apt-get install ${want[*]})" >&2
fi
[ ${#need[@]} -eq 0 ] && exit 0
mapfile -t need < <(printf '%s\n' "${need[@]}" | sort -u)
if [ "$(id -u)" -ne 0 ]; then
  case $job in build) target=make ;; packaging) target="make dist" ;; *) target="make $job" ;; esac
  echo "Missing Debian packages for $target: ${need[*]}" >&2
  echo "Install them with: sudo apt-get install ${need[*]}" >&2
  exit 1
fi
echo "Installing ${need[*]} ..."
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq >/dev/null
apt-get install -y -qq "${need[@]}" >/dev/null
