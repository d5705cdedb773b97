#!/usr/bin/env python3
"""DOS_DRIVES: every malformed value or unusable path ends a program that
uses drives with one line on standard error that names DOS_DRIVES and the
bad entry, and exit status 2; good values mount their drives. A folder
that cannot be listed is as bad as a missing one (a user other than root:
as root, the programs run as nobody). The cursor setter never looks at the
variable.

    drives_env_test.py --dirlist PATH --twinseek PATH --blinkup PATH
"""

import argparse
import os
import shutil
import subprocess
import sys
import tempfile


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--dirlist", required=True)
    parser.add_argument("--twinseek", required=True)
    parser.add_argument("--blinkup", required=True)
    args = parser.parse_args()
    work = tempfile.mkdtemp(prefix="dos-drives-")
    os.chmod(work, 0o755)
    folder = os.path.join(work, "folder")
    os.mkdir(folder)
    # Not to be listed: no permission at all, and names but no entering.
    locked = os.path.join(work, "locked")
    unentered = os.path.join(work, "unentered")
    for path, mode in ((locked, 0o000), (unentered, 0o444)):
        os.mkdir(path)
        open(os.path.join(path, "inside.txt"), "wb").close()
        os.chmod(path, mode)
    holding = os.path.join(work, "holding")
    os.makedirs(os.path.join(holding, "locked"))
    os.chmod(os.path.join(holding, "locked"), 0)
    # The programs, where the other user can reach them.
    programs = os.path.join(work, "programs")
    os.mkdir(programs)
    dirlist = shutil.copy(args.dirlist, programs)
    twinseek = shutil.copy(args.twinseek, programs)
    runner = []
    if os.geteuid() == 0:
        runner = ["setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", "--"]
        if not shutil.which("setpriv"):
            runner = None
    text = os.path.join(work, "notes.txt")
    with open(text, "w") as f:
        f.write("These are notes, not a disk.\n" * 40)
    empty = os.path.join(work, "empty.img")
    open(empty, "wb").close()
    zeros = os.path.join(work, "zeros.img")
    with open(zeros, "wb") as f:
        f.truncate(1474560)

    # (value, the bad entry, what the line must say besides)
    bad = [
        ("", "", "empty"),
        ("C", "C", "LETTER=PATH"),
        ("CC=%s" % folder, "CC=%s" % folder, "LETTER=PATH"),
        ("1=%s" % folder, "1=%s" % folder, "LETTER=PATH"),
        ("C=", "C=", "LETTER=PATH"),
        ("C:%s" % folder, "C:%s" % folder, "LETTER=PATH"),
        ("C=%s;;D=%s" % (folder, folder), "", "empty"),
        ("C=%s;c=%s" % (folder, folder), "c=%s" % folder, "twice"),
        ("C=%s;D=%s/missing" % (folder, work), "D=%s/missing" % work, "No such file"),
        ("C=%s" % text, "C=%s" % text, "not a FAT volume"),
        ("C=%s" % empty, "C=%s" % empty, "not a FAT volume"),
        ("C=%s" % zeros, "C=%s" % zeros, "not a FAT volume"),
        ("C=/dev/null", "C=/dev/null", "neither"),
        ("C=%s" % locked, "C=%s" % locked, "Permission denied"),
        ("C=%s" % unentered, "C=%s" % unentered, "Permission denied"),
        ("C=%s;D=%s" % (folder, locked), "D=%s" % locked, "Permission denied"),
    ]
    # (value, dirlist command, its output)
    good = [
        ("C=%s;" % folder, ["cwd", "0"], "cwd 0 C:\\\n"),
        ("d=%s" % folder, ["cwd", "0"], "cwd 0 D:\\\n"),
        ("Z=%s;a=%s" % (folder, work), ["cwd", "1"], "cwd 0 A:\\\n"),
        ("Z=%s;a=%s" % (folder, work), ["attr", "A:\\folder"], "attr 0 10\n"),
        # Only the drive's own folder is read at the start.
        ("C=%s" % holding, ["attr", "C:\\locked"], "attr 0 11\n"),
    ]
    failures = checks = 0
    try:
        if runner is None:
            print("SKIP folders that cannot be listed: running as root without setpriv")
            bad = [row for row in bad if row[2] != "Permission denied"]
            runner = []
        for value, entry, words in bad:
            for program in (dirlist, twinseek):
                command = runner + [program] + (["cwd", "0"] if program == dirlist else [])
                r = subprocess.run(command, env=dict(os.environ, DOS_DRIVES=value), capture_output=True, timeout=60)
                err = r.stderr.decode(errors="replace")
                lines = err.splitlines()
                checks += 1
                if (r.returncode != 2 or r.stdout or len(lines) != 1
                        or not lines[0].startswith(os.path.basename(program) + ": DOS_DRIVES: bad entry ")
                        or '"%s"' % entry not in lines[0] or words not in lines[0]):
                    failures += 1
                    print("FAIL DOS_DRIVES=%r with %s: status %d, output %r, error %r" % (
                        value, os.path.basename(program), r.returncode, r.stdout[:80], err))
        for value, command, output in good:
            r = subprocess.run(runner + [dirlist] + command, env=dict(os.environ, DOS_DRIVES=value),
                               capture_output=True, timeout=60)
            checks += 1
            if r.returncode != 0 or r.stderr or r.stdout.decode() != output:
                failures += 1
                print("FAIL DOS_DRIVES=%r: %s gave %d %r %r" % (value, command, r.returncode, r.stdout, r.stderr))
        # The cursor setter's help screen, whatever DOS_DRIVES holds.
        r = subprocess.run([args.blinkup], env=dict(os.environ, DOS_DRIVES="C"), capture_output=True, timeout=60)
        checks += 1
        if r.returncode != 0 or b"DOS_DRIVES" in r.stderr or not r.stdout:
            failures += 1
            print("FAIL blinkup with a bad DOS_DRIVES: %d %r" % (r.returncode, r.stderr))
    finally:
        for path in (locked, unentered, os.path.join(holding, "locked")):
            os.chmod(path, 0o755)
        shutil.rmtree(work, ignore_errors=True)
    print("%d checks, %d failed" % (checks, failures))
    return 1 if failures or checks == 0 else 0


if __name__ == "__main__":
    sys.exit(main())
