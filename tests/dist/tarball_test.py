#!/usr/bin/env python3
"""tarball_test.py --dist DIST --work W

The source archive as a packager takes it: unpacked into W, where there is
no git, and built there with Debian's build flags in the environment
(`eval "$(dpkg-buildflags --export=sh)"`). There `make dist` must make the
packages (the programs built first, DOS and Windows ones included), its
source archive byte for byte the one unpacked, and `make test` must pass
with TESTS set to the packaging tests and a sample of the programs' tests
(the whole takes minutes; TESTS below says what runs): the test programs
and the sanitizer build are built as in any `make test`.
"""
import argparse
import glob
import os
import re
import shutil
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "common"))
import findings  # noqa: E402

# What `make test` runs in the unpacked tree: every packaging test but this
# one, the manual pages, the banner, and a table of each program.
TESTS = (r"^(dist_(make|dos_zip|freedos_zip|deb|lintian|source|version|fat_copy|windows_zip)|install_tree"
         r"|man_.*|readme_sizes|banner_width|blinkup_output"
         r"|twinseek\.(demo|demo-size-only|two-drives|folder-names|runs-4000))")


def debian_flags(tree):
    """The variables that dpkg-buildflags --export=sh sets."""
    text = subprocess.run(["dpkg-buildflags", "--export=sh"], capture_output=True, text=True, check=True,
                          cwd=tree).stdout
    return dict(re.findall(r'^export ([A-Z]+)="(.*)"$', text, re.M))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--dist", required=True)
    parser.add_argument("--work", required=True)
    args = parser.parse_args()
    archives = glob.glob(os.path.join(args.dist, "twinseek-*.tar.gz"))
    if len(archives) != 1:
        print("FAIL %d source archives in %s" % (len(archives), args.dist))
        return 1
    archive = archives[0]
    work = os.path.abspath(args.work)
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    subprocess.run(["tar", "-xzf", archive, "-C", work], check=True)
    tree = os.path.join(work, os.path.basename(archive)[:-len(".tar.gz")])
    flags = debian_flags(tree)
    print("with " + " ".join('%s="%s"' % item for item in sorted(flags.items()) if item[1]))
    env = dict(os.environ, **flags)
    env["JOBS"] = "4"
    for name in [n for n in env if n.startswith(("CTEST_", "DASHBOARD_"))]:
        del env[name]
    problems = []
    if os.path.exists(os.path.join(tree, ".git")):
        problems.append("the archive holds .git")
    for command in (["make", "dist"], ["make", "test", "TESTS=" + TESTS]):
        print("$ " + " ".join(command), flush=True)
        r = subprocess.run(command, cwd=tree, env=env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        print(r.stdout[-6000:])
        if r.returncode != 0:
            problems.append("%s in the unpacked tree: status %d" % (" ".join(command), r.returncode))
            break
        if command[1] == "dist":
            again = os.path.join(tree, "build", "dist", os.path.basename(archive))
            if not os.path.isfile(again) or open(again, "rb").read() != open(archive, "rb").read():
                problems.append("make dist there made a source archive other than the one unpacked")
    if not problems:
        ran = re.findall(r"^\s*\d+/\d+ Test +#\d+: (\S+) ", r.stdout, re.M)
        if "dist_make" not in ran or "install_tree" not in ran:
            problems.append("make test there ran %s" % ran)
    return findings.finish(problems, "problems")


if __name__ == "__main__":
    sys.exit(main())
