#!/usr/bin/env python3
"""Follows a recipe of README.md for running the DOS programs, as a user
would, and checks the report that it leaves.

    recipes.py --build BUILD dosbox|freedos

A recipe is the text from "**Running in DOSBox on a disk image.**" or
"**Running on FreeDOS under QEMU.**" to the next bold paragraph or heading:
its `sh` blocks are run in order from the source tree, and its `bat` block
holds the lines typed at the DOS prompt.
Here they are not typed but run as a batch: `dosbox` and `qemu-system-i386`
are shell functions that add the lines to the DOSBox configuration's
autoexec, or write them as AUTOEXEC.BAT onto the boot floppy, and run the
emulator headless until the lines have run. /tmp becomes a folder of the
test's own, build/ the build folder, and FREEDOS_BOOT_IMAGE (or
../shared/freedos/FDBOOT.IMG) the FreeDOS boot floppy that the FreeDOS lane
finds. The report, /tmp/C.LOG, must be the host build's on the same image,
and list runs: a recipe shows the finder at work. TWINCHECK's verdicts on it,
/tmp/CHECK.LOG, must be the host TWINCHECK's on the host's report.
"""
import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, HERE)
import run_dos  # noqa: E402

HEADINGS = {"dosbox": "**Running in DOSBox on a disk image.**", "freedos": "**Running on FreeDOS under QEMU.**"}

WRAPPERS = r'''
dosbox() {
  local conf= previous=
  for a in "$@"; do [ "$previous" = -conf ] && conf=$a; previous=$a; done
  cat "$RECIPE_DIR/typed.txt" >>"$conf"
  HOME="$RECIPE_DIR/home" SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy \
    timeout 300 dosbox "$@" -noconsole -exit </dev/null >"$RECIPE_DIR/emulator.log" 2>&1
}
qemu-system-i386() {
  local floppy=
  for a in "$@"; do
    case $a in file=*,if=floppy*) floppy=${a#file=}; floppy=${floppy%%,*} ;; esac
  done
  MTOOLS_SKIP_CHECK=1 mcopy -o -i "$floppy" "$RECIPE_DIR/AUTOEXEC.BAT" "$RECIPE_DIR/OFF.COM" ::/
  local status=0
  timeout 300 qemu-system-i386 "$@" -display none -device isa-debug-exit,iobase=0xf4,iosize=0x04 \
    </dev/null >"$RECIPE_DIR/emulator.log" 2>&1 || status=$?
  [ $status -eq 1 ]  # the batch ran to its end
}
'''


def recipe(readme, lane):
    """The recipe's shell blocks and typed lines."""
    text = open(readme, encoding="utf-8").read()
    start = text.index(HEADINGS[lane])
    # The recipe ends at the next bold paragraph or heading.
    ends = [e for e in (text.find(mark, start + 1) for mark in ("\n**", "\n## ", "\n### ")) if e >= 0]
    section = text[start:min(ends) if ends else len(text)]
    blocks = re.findall(r"^```(\w*)\n(.*?)^```$", section, re.M | re.S)
    shell = [body for kind, body in blocks if kind == "sh"]
    typed = [body for kind, body in blocks if kind == "bat"]
    if not shell or len(typed) != 1:
        raise SystemExit("README.md: the recipe %s needs sh blocks and one bat block" % HEADINGS[lane])
    return shell, typed[0].splitlines()


def localised(script, folder, build, boot):
    script = re.sub(r"(?<![\w./])/tmp(?=/|\s|$)", folder, script)
    script = re.sub(r"(?<![\w./])build/", build + "/", script)
    if boot:
        script = script.replace("../shared/freedos/FDBOOT.IMG", boot)
    return script


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", required=True)
    parser.add_argument("--readme", default=os.path.join(ROOT, "README.md"))
    parser.add_argument("lane", choices=sorted(HEADINGS))
    args = parser.parse_args()
    build = os.path.abspath(args.build)
    boot = None
    if args.lane == "freedos":
        boot = run_dos.find_boot()
        if boot is None:
            print(run_dos.no_boot_line())
            return 1 if os.environ.get("CI") else 77
    shell, typed = recipe(args.readme, args.lane)

    folder = tempfile.mkdtemp(prefix="recipe-")
    try:
        os.makedirs(os.path.join(folder, "home"))
        with open(os.path.join(folder, "typed.txt"), "w") as f:
            f.write("".join(line + "\n" for line in typed + ["exit"]))
        with open(os.path.join(folder, "AUTOEXEC.BAT"), "w", newline="") as f:
            f.write("".join(line + "\r\n" for line in ["@echo off"] + typed + ["A:\\OFF.COM"]))
        with open(os.path.join(folder, "OFF.COM"), "wb") as f:
            f.write(run_dos.POWER_OFF)
        script = "set -e\n" + WRAPPERS + "".join(localised(block, folder, build, boot) for block in shell)
        env = dict(os.environ, RECIPE_DIR=folder)
        if boot:
            env["FREEDOS_BOOT_IMAGE"] = boot
        r = subprocess.run(["bash", "-c", script], cwd=ROOT, env=env,
                           stdin=subprocess.DEVNULL, capture_output=True, text=True, timeout=900)
        problems = []
        if r.returncode != 0:
            log = run_dos.read(os.path.join(folder, "emulator.log")) or b""
            problems.append("the recipe failed (status %d): %s %s %s" % (r.returncode, r.stdout.strip(),
                                                                       r.stderr.strip(), log.decode(errors="replace")[-400:]))
        report = run_dos.read(os.path.join(folder, "C.LOG"))
        image = os.path.join(folder, "sample.img")
        host = subprocess.run([os.path.join(build, "bin", "twinseek"), "c:"], env=dict(os.environ, DOS_DRIVES="C=" + image),
                              stdin=subprocess.DEVNULL, capture_output=True).stdout
        if not re.search(rb"Found [1-9][0-9]* runs of multiples", host):
            problems.append("the recipe's disk holds no multiples: %r" % host[-200:])
        if report is None:
            problems.append("no report at /tmp/C.LOG")
        elif run_dos.masked(report) != run_dos.masked(host):
            problems.append("the report differs from the host's: " +
                            run_dos.first_difference(run_dos.masked(report), run_dos.masked(host)))
        verdicts = run_dos.read(os.path.join(folder, "CHECK.LOG"))
        host_verdicts = subprocess.run([os.path.join(build, "bin", "twincheck")], input=host,
                                       env=dict(os.environ, DOS_DRIVES="C=" + image), capture_output=True).stdout
        if verdicts is None:
            problems.append("no verdicts of TWINCHECK at /tmp/CHECK.LOG")
        elif run_dos.masked(verdicts) != run_dos.masked(host_verdicts):
            problems.append("TWINCHECK's verdicts differ from the host's: " +
                            run_dos.first_difference(run_dos.masked(verdicts), run_dos.masked(host_verdicts)))
        for p in problems:
            print("FAIL " + p)
        if not problems:
            print("ok   the recipe %s gives the host's report and verdicts on the sample disk" % HEADINGS[args.lane])
        return 1 if problems else 0
    finally:
        shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
