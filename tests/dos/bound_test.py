#!/usr/bin/env python3
"""The FreeDOS lane's bound follows the work: a boot that waits at a prompt
(a hang) ends after the stall bound with its screen kept, while a boot that
runs longer than that bound, working all along, ends of itself and passes.
The working boot scans 8002 files eight times, so that it lasts however few
walks the finder takes.

    bound_test.py --build BUILD --work DIR
"""
import argparse
import os
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
# Long enough that a boot slowed by a loaded machine is not taken for a hang:
# under a full parallel test run the kernel's disk probe (InitDisk) was seen
# to show nothing and read nothing for more than 12 s.
STALL = 30  # seconds

TABLE = """\
image basic {here}/basic.disk
image second {here}/second.disk
image empty {here}/empty.disk
image pairs {here}/pairs.disk
image runs {here}/runs.disk
session hang C=empty D=basic
before pause
run twinseek
session work C=runs D=pairs
run twinseek c:
run twinseek c: /s
run twinseek d:
run twinseek d: c:
run twinseek d: /s
run twinseek /s
run twinseek c: d:
run twinseek c: d: /s
run twinseek d: c: /s
run twinseek
"""


def run_session(args, table, session):
    start = time.monotonic()
    r = subprocess.run([sys.executable, os.path.join(HERE, "run_dos.py"), "--lane", "freedos", "--table", table,
                        "--stall-seconds", str(STALL), "--build", args.build, "--work", args.work, session],
                       capture_output=True, text=True, timeout=600)
    return r, time.monotonic() - start, os.path.join(args.work, "freedos-" + session)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--build", required=True, type=os.path.abspath)
    ap.add_argument("--work", required=True, type=os.path.abspath)
    args = ap.parse_args()
    os.makedirs(args.work, exist_ok=True)
    table = os.path.join(args.work, "bound_cases.txt")
    with open(table, "w") as f:
        f.write(TABLE.format(here=HERE))
    problems = []

    r, took, folder = run_session(args, table, "hang")
    if r.returncode == 77:
        print(r.stdout.strip())
        return 77
    screen = os.path.join(folder, "qemu-1.log.screen")
    with open(os.path.join(folder, "freedos.log")) as f:
        log = f.read()
    text = open(screen + ".txt").read() if os.path.exists(screen + ".txt") else ""
    print("hang: status %d after %.0f s; %s" % (r.returncode, took, log.strip()))
    if r.returncode != 1 or "FAIL" not in r.stdout or "stopped unfinished" not in log:
        problems.append("the hanging boot is not reported as stopped: " + r.stdout + log)
    if "Press any key" not in text or not os.path.getsize(screen + ".ppm") > 0:
        problems.append("no screen kept of the prompt it waits at: %r" % text[-400:])

    r, took, folder = run_session(args, table, "work")
    print("work: status %d after %.0f s, bound %d s without work" % (r.returncode, took, STALL))
    if r.returncode != 0:
        problems.append("a boot that works all along stopped: " + r.stdout)
    if took < STALL + 10:
        problems.append("the working boot took %.0f s, too short to show that the bound follows the work" % took)

    for p in problems:
        print("FAIL " + p)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
