#!/usr/bin/env python3
"""debian_build_test.py --dist DIST --source S --dos D --host H --work W

The source archive built as a Debian packager builds it: unpacked, then
`dpkg-buildpackage -us -uc -b` in the tree (debian/ within it). The package
it makes must pass the checks of make dist's own (check_dist.py deb: files,
fields, hardening, installed and run, purged without a trace), and lintian,
info tags shown, may find nothing on the upload but the one warning a
package that Debian never took carries (initial-upload-closes-no-bugs).
"""
import argparse
import glob
import os
import re
import shutil
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(os.path.dirname(HERE), "common"))
import findings  # noqa: E402
ACCEPTED = {"initial-upload-closes-no-bugs"}


def main():
    parser = argparse.ArgumentParser()
    for option in ("--dist", "--source", "--dos", "--host", "--work"):
        parser.add_argument(option, required=True)
    args = parser.parse_args()
    work = os.path.abspath(args.work)
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    archives = glob.glob(os.path.join(args.dist, "twinseek-*.tar.gz"))
    if len(archives) != 1:
        print("FAIL %d source archives in %s" % (len(archives), args.dist))
        return 1
    subprocess.run(["tar", "-xzf", archives[0], "-C", work], check=True)
    tree = os.path.join(work, os.path.basename(archives[0])[:-len(".tar.gz")])
    problems = []
    r = subprocess.run(["dpkg-buildpackage", "-us", "-uc", "-b"], cwd=tree, stdin=subprocess.DEVNULL,
                       stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    if r.returncode != 0:
        print(r.stdout[-6000:])
        print("FAIL dpkg-buildpackage -us -uc -b: status %d" % r.returncode)
        return 1
    debs = [d for d in glob.glob(os.path.join(work, "twinseek_*.deb"))]
    changes = glob.glob(os.path.join(work, "twinseek_*.changes"))
    if len(debs) != 1 or len(changes) != 1:
        print("FAIL dpkg-buildpackage made %s" % sorted(os.listdir(work)))
        return 1
    print("built " + os.path.basename(debs[0]))
    r = subprocess.run(["lintian", "-I", changes[0]], capture_output=True, text=True)
    print(r.stdout.strip())
    tags = [m.group(2) for m in re.finditer(r"^([EWIPX]): \S+(?: \S+)?: (\S+)", r.stdout, re.M)]
    if r.returncode != 0 or set(tags) - ACCEPTED:
        problems.append("lintian -I (status %d): %s %s" % (r.returncode, sorted(set(tags) - ACCEPTED),
                                                           r.stderr.strip()))
    dist = os.path.join(work, "dist")
    os.makedirs(dist)
    shutil.copy(debs[0], dist)
    r = subprocess.run(["python3", os.path.join(HERE, "check_dist.py"), "--dist", dist, "--source", args.source,
                        "--dos", args.dos, "--host", args.host, "--work", os.path.join(work, "check"), "deb"],
                       stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    print(r.stdout.strip())
    if r.returncode != 0:
        problems.append("the package of dpkg-buildpackage fails the Debian package's checks")
    return findings.finish(problems, "problems")


if __name__ == "__main__":
    sys.exit(main())
