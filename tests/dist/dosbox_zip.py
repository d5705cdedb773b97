#!/usr/bin/env python3
"""dosbox_zip.py --dist DIST --build BUILD --work W

Unpacks the DOS ZIP (TWSK*.ZIP) as a DOS user would and runs the programs from it in
DOSBox through tests/dos/run_dos.py, with dos_cases.txt as its table: in a
copy of the build folder made of links, the unpacked folder stands where
run_dos.py looks for the DOS programs."""
import argparse
import glob
import os
import shutil
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
RUN_DOS = os.path.join(os.path.dirname(HERE), "dos", "run_dos.py")


def main():
    parser = argparse.ArgumentParser()
    for option in ("--dist", "--build", "--work"):
        parser.add_argument(option, required=True)
    args = parser.parse_args()
    work = os.path.abspath(args.work)
    build = os.path.join(work, "build")
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(build)
    zips = glob.glob(os.path.join(args.dist, "TWSK*.ZIP"))
    if len(zips) != 1:
        print("FAIL %d DOS ZIPs in %s" % (len(zips), args.dist))
        return 1
    subprocess.run(["unzip", "-q", zips[0], "-d", os.path.join(build, "dos")], check=True)
    real = os.path.abspath(args.build)
    for name in os.listdir(real):
        if name != "dos":
            os.symlink(os.path.join(real, name), os.path.join(build, name))
    return subprocess.run([sys.executable, RUN_DOS, "--build", build, "--work", work,
                           "--table", os.path.join(HERE, "dos_cases.txt"), "zip"]).returncode


if __name__ == "__main__":
    sys.exit(main())
