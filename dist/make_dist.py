#!/usr/bin/env python3
"""Makes the packages of a release from a built tree (`make dist`):

    make_dist.py --source SOURCE --build BUILD --out OUT --work WORK

    OUT/TWINSEEK.ZIP               for a DOS machine: flat, 8.3 names
    OUT/twinseek.zip               a FreeDOS package
    OUT/twinseek_V-R_ARCH.deb      the Linux programs, for Debian
    OUT/twinseek-V.tar.gz          the source of the commit checked out
    OUT/twinseek-V-win64.zip       the Windows programs, when they are built

Every package is made from what `cmake --install` puts in a staging tree, so
the packages hold what `make install` installs. The version and the date
come from the top entry of dist/debian/changelog.
"""
import argparse
import email.utils
import gzip
import hashlib
import os
import re
import shutil
import subprocess
import sys
import tempfile
import zipfile

HERE = os.path.dirname(os.path.abspath(__file__))


def fail(message):
    print("make_dist.py: " + message, file=sys.stderr)
    sys.exit(1)


def release():
    """(Debian version, upstream version, date) of the changelog's top entry."""
    with open(os.path.join(HERE, "debian", "changelog"), encoding="utf-8") as f:
        text = f.read()
    head = re.match(r"twinseek \(([^)]+)\) ", text)
    trailer = re.search(r"^ -- .+?  (.+)$", text, re.M)
    if not head or not trailer:
        fail("dist/debian/changelog: no top entry")
    version = head.group(1)
    return version, version.rsplit("-", 1)[0], email.utils.parsedate_to_datetime(trailer.group(1))


def read_text(path, version, date):
    with open(path, encoding="ascii") as f:
        text = f.read()
    return text.replace("@VERSION@", version).replace("@DATE@", date.strftime("%Y-%m-%d"))


def dos_text(text):
    return text.replace("\n", "\r\n").encode("ascii")


def write_zip(path, entries, date):
    """entries: (name in the archive, bytes). Stamped with the release date,
    marked as made on DOS with the archive bit, and without directory entries,
    so DOS unzip programs and FreeDOS's installer take them as they are."""
    partial = path + ".part"
    with zipfile.ZipFile(partial, "w", zipfile.ZIP_DEFLATED) as z:
        for name, data in entries:
            info = zipfile.ZipInfo(name, date.timetuple()[:6])
            info.create_system = 0
            info.external_attr = 0x20
            info.compress_type = zipfile.ZIP_DEFLATED
            z.writestr(info, data)
    os.replace(partial, path)


def stage_install(build, stage):
    """What `make install PREFIX=/usr DESTDIR=stage` installs, the programs
    stripped as Debian ships them."""
    shutil.rmtree(stage, ignore_errors=True)
    os.makedirs(stage)
    env = dict(os.environ, DESTDIR=stage)
    subprocess.run(["cmake", "--install", build, "--prefix", "/usr"], env=env, check=True,
                   stdout=subprocess.DEVNULL)
    usr = os.path.join(stage, "usr")
    programs = [os.path.join(usr, "bin", name) for name in sorted(os.listdir(os.path.join(usr, "bin")))]
    subprocess.run(["strip", "--strip-unneeded", "--remove-section=.comment", "--remove-section=.note"]
                   + programs, check=True)
    return usr


def read_bytes(path):
    with open(path, "rb") as f:
        return f.read()


def dos_packages(usr, out, version, date):
    dos = os.path.join(usr, "share", "twinseek", "dos")
    exes = [(name, read_bytes(os.path.join(dos, name))) for name in ("TWINSEEK.EXE", "BLINKUP.EXE")]
    readme = dos_text(read_text(os.path.join(HERE, "README.TXT"), version, date))
    license_text = dos_text(read_text(os.path.join(os.path.dirname(HERE), "LICENSE"), version, date))
    diz = dos_text(read_text(os.path.join(HERE, "FILE_ID.DIZ"), version, date))
    lsm = dos_text(read_text(os.path.join(HERE, "TWINSEEK.LSM"), version, date))
    write_zip(os.path.join(out, "TWINSEEK.ZIP"),
              exes + [("README.TXT", readme), ("LICENSE.TXT", license_text), ("FILE_ID.DIZ", diz)], date)
    write_zip(os.path.join(out, "twinseek.zip"),
              [("APPINFO/TWINSEEK.LSM", lsm)] + [("BIN/" + n, d) for n, d in exes]
              + [("DOC/TWINSEEK/README.TXT", readme), ("DOC/TWINSEEK/LICENSE.TXT", license_text)], date)


def windows_package(build, out, version, date):
    """The programs of build/windows with their README and LICENSE, as text
    with CR LF; nothing when the build has no Windows programs."""
    windows = os.path.join(build, "windows")
    names = ("twinseek.exe", "blinkup.exe")
    if not all(os.path.isfile(os.path.join(windows, n)) for n in names):
        return
    exes = [(n, read_bytes(os.path.join(windows, n))) for n in names]
    readme = dos_text(read_text(os.path.join(HERE, "README-WIN64.TXT"), version, date))
    license_text = dos_text(read_text(os.path.join(os.path.dirname(HERE), "LICENSE"), version, date))
    write_zip(os.path.join(out, "twinseek-%s-win64.zip" % version),
              exes + [("README.TXT", readme), ("LICENSE.TXT", license_text)], date)


def shlib_depends(binaries):
    """The Depends line that dpkg-shlibdeps finds for the binaries."""
    with tempfile.TemporaryDirectory() as top:
        os.makedirs(os.path.join(top, "debian"))
        with open(os.path.join(top, "debian", "control"), "w") as f:
            f.write("Source: twinseek\n\nPackage: twinseek\nArchitecture: any\n")
        r = subprocess.run(["dpkg-shlibdeps", "-O"] + ["-e" + b for b in binaries], cwd=top,
                           capture_output=True, text=True)
    m = re.search(r"^shlibs:Depends=(.*)$", r.stdout, re.M)
    if r.returncode != 0 or not m:
        fail("dpkg-shlibdeps: " + r.stderr.strip())
    return m.group(1)


def debian_package(stage, usr, out, version, date):
    doc = os.path.join(usr, "share", "doc", "twinseek")
    # Debian keeps the license in the copyright file, whose last paragraph is
    # the text of LICENSE below its copyright line.
    with open(os.path.join(doc, "LICENSE"), encoding="ascii") as f:
        text = f.read()
    os.remove(os.path.join(doc, "LICENSE"))
    body = text[text.index("Permission"):].rstrip("\n").split("\n")
    with open(os.path.join(HERE, "debian", "copyright"), encoding="ascii") as f:
        copyright_text = f.read()
    copyright_text += "\nLicense: Expat\n" + "".join(" %s\n" % (line or ".") for line in body)
    with open(os.path.join(doc, "copyright"), "w", encoding="ascii") as f:
        f.write(copyright_text)
    with open(os.path.join(doc, "changelog.Debian.gz"), "wb") as f:
        f.write(gzip.compress(read_bytes(os.path.join(HERE, "debian", "changelog")), 9, mtime=0))
    man = os.path.join(usr, "share", "man", "man1")
    for page in os.listdir(man):
        path = os.path.join(man, page)
        with open(path + ".gz", "wb") as f:
            f.write(gzip.compress(read_bytes(path), 9, mtime=0))
        os.remove(path)

    # Stamped with the release date, so the same tree gives the same package.
    stamp = int(date.timestamp())
    files, kib = [], 0
    for top, dirs, names in os.walk(stage, topdown=False):
        os.chmod(top, 0o755)
        kib += 1
        os.utime(top, (stamp, stamp))
        for name in names:
            path = os.path.join(top, name)
            executable = os.path.dirname(path) == os.path.join(usr, "bin")
            os.chmod(path, 0o755 if executable else 0o644)
            os.utime(path, (stamp, stamp))
            files.append(path)
            kib += (os.path.getsize(path) + 1023) // 1024
    control_dir = os.path.join(stage, "DEBIAN")
    os.makedirs(control_dir)
    with open(os.path.join(control_dir, "md5sums"), "w") as f:
        for path in sorted(files):
            f.write("%s  %s\n" % (hashlib.md5(read_bytes(path)).hexdigest(), os.path.relpath(path, stage)))
    architecture = subprocess.run(["dpkg", "--print-architecture"], capture_output=True, text=True,
                                  check=True).stdout.strip()
    values = {"VERSION": version, "ARCHITECTURE": architecture, "INSTALLED_SIZE": str(kib),
              "DEPENDS": shlib_depends([os.path.join(usr, "bin", p) for p in ("twinseek", "blinkup")])}
    with open(os.path.join(HERE, "debian", "control"), encoding="ascii") as f:
        control = re.sub(r"@([A-Z_]+)@", lambda m: values[m.group(1)], f.read())
    with open(os.path.join(control_dir, "control"), "w", encoding="ascii") as f:
        f.write(control)
    for name in ("control", "md5sums"):
        os.chmod(os.path.join(control_dir, name), 0o644)
    os.chmod(control_dir, 0o755)
    deb = os.path.join(out, "twinseek_%s_%s.deb" % (version, architecture))
    subprocess.run(["dpkg-deb", "--root-owner-group", "-Zxz", "--build", stage, deb], check=True,
                   stdout=subprocess.DEVNULL, env=dict(os.environ, SOURCE_DATE_EPOCH=str(stamp)))


def source_archive(source, out, upstream):
    name = "twinseek-%s" % upstream
    r = subprocess.run(["git", "-C", source, "archive", "--format=tar.gz", "--prefix=%s/" % name,
                        "-o", os.path.join(out, name + ".tar.gz"), "HEAD"], capture_output=True, text=True)
    if r.returncode != 0:
        fail("git archive needs the source as a git checkout: " + r.stderr.strip())
    changed = subprocess.run(["git", "-C", source, "status", "--porcelain", "--untracked-files=no"],
                             capture_output=True, text=True).stdout
    if changed:
        print("make_dist.py: %s.tar.gz holds the last commit; changes not committed are not in it" % name)


def main():
    parser = argparse.ArgumentParser()
    for option in ("--source", "--build", "--out", "--work"):
        parser.add_argument(option, required=True)
    args = parser.parse_args()
    version, upstream, date = release()
    out = os.path.abspath(args.out)
    shutil.rmtree(out, ignore_errors=True)
    os.makedirs(out)
    stage = os.path.join(os.path.abspath(args.work), "root")
    usr = stage_install(os.path.abspath(args.build), stage)
    dos_packages(usr, out, upstream, date)
    windows_package(os.path.abspath(args.build), out, upstream, date)
    debian_package(stage, usr, out, version, date)
    source_archive(os.path.abspath(args.source), out, upstream)
    for name in sorted(os.listdir(out)):
        print(os.path.join(out, name))


if __name__ == "__main__":
    main()
