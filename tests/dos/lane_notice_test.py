#!/usr/bin/env python3
"""lane_notice_test.py SOURCE: without a FreeDOS boot floppy, `make test`
says in its last line that the FreeDOS lane did not run, and how to run it,
instead of leaving the skip among a thousand lines above a "100% tests
passed"."""
import os
import subprocess
import sys

source = sys.argv[1]
env = dict(os.environ, FREEDOS_BOOT_IMAGE=os.path.join(source, "no-such-floppy.img"))
env.pop("CI", None)
problems = []
plan = subprocess.run(["make", "-n", "-C", source, "test"], capture_output=True, text=True, env=env).stdout
commands = [line for line in plan.splitlines() if line.strip() and not line.startswith(("make", "#"))]
if not commands or "run_dos.py --find-boot" not in commands[-1]:
    problems.append("the last command of make test is %r, not the lane's notice" % (commands[-1:] or [""])[0])
else:
    said = subprocess.run(commands[-1], shell=True, cwd=source, capture_output=True, text=True, env=env)
    if said.returncode != 0 or "FreeDOS lane not run" not in said.stdout \
            or "FREEDOS_BOOT_IMAGE=" not in said.stdout or "make test TESTS=freedos" not in said.stdout:
        problems.append("the notice: status %d, %r" % (said.returncode, said.stdout))
for p in problems:
    print("FAIL " + p)
if not problems:
    print("ok   make test ends with the FreeDOS lane's notice, and how to run the lane")
sys.exit(1 if problems else 0)
