#!/usr/bin/env python3
"""Makes the packages of a release from a built tree (`make dist`):

    make_dist.py --source SOURCE --build BUILD --out OUT --work WORK

    OUT/TWSK10A.ZIP                for a DOS machine: flat, 8.3 names, the
                                   version in the name (1.0a here)
    OUT/twinseek.zip               a FreeDOS package, with its sources
    OUT/twinseek_V-R_ARCH.deb      the Linux programs, for Debian
    OUT/twinseek-V.tar.gz          the source tree
    OUT/twinseek-V-win64.zip       the Windows programs, when they are built

No two names are the same but for case, so the folder survives a copy to a
FAT stick. The programs are those of dist/programs.txt. Every package is
made from what `cmake --install` puts in a staging tree, so the packages
hold what `make install` installs. The name, version and date come from the
top entry of debian/changelog, the fields of the Debian package from
debian/control; debian/rules builds the same package with dpkg-buildpackage.
Every file is stamped with the release date, or SOURCE_DATE_EPOCH when it is
set, so two runs make the same bytes.

The source archive holds the files that git tracks in a checkout, and the
files that its MANIFEST names in a tree unpacked from an archive (which
carries that MANIFEST), as they are on disk: so `make dist` works in both.
"""
import argparse
import datetime
import email.utils
import gzip
import hashlib
import io
import os
import re
import shutil
import subprocess
import sys
import tarfile
import tempfile
import zipfile

HERE = os.path.dirname(os.path.abspath(__file__))
DEBIAN = os.path.join(os.path.dirname(HERE), "debian")
# Debian's limit: a file of share/doc larger than this is compressed.
DOC_GZIP_BYTES = 4096


def programs():
    """The programs of the packages, dist/programs.txt."""
    with open(os.path.join(HERE, "programs.txt"), encoding="ascii") as f:
        return [line.strip() for line in f if line.strip() and not line.startswith("#")]


def dos_exe(program):
    """The DOS program's file: the name in upper case, cut at eight letters."""
    return program.upper()[:8] + ".EXE"


def dos_zip_name(upstream):
    """TWSK and the version without its dots, 8.3: TWSK10A.ZIP for 1.0a, a
    name that no case-blind disk takes for the FreeDOS package's."""
    name = "TWSK" + upstream.replace(".", "").upper()
    if not re.fullmatch(r"[A-Z0-9]{1,8}", name):
        fail("version %s makes no 8.3 name of the DOS ZIP (%s)" % (upstream, name))
    return name + ".ZIP"


def fail(message):
    print("make_dist.py: " + message, file=sys.stderr)
    sys.exit(1)


def release():
    """(package name, Debian version, upstream version, date) of the
    changelog's top entry, and the stamp of the packages' files: that date,
    or SOURCE_DATE_EPOCH."""
    with open(os.path.join(DEBIAN, "changelog"), encoding="utf-8") as f:
        text = f.read()
    head = re.match(r"([a-z0-9.+-]+) \(([^)]+)\) ", text)
    trailer = re.search(r"^ -- .+?  (.+)$", text, re.M)
    if not head or not trailer:
        fail("debian/changelog: no top entry")
    version = head.group(2)
    date = email.utils.parsedate_to_datetime(trailer.group(1))
    epoch = os.environ.get("SOURCE_DATE_EPOCH", "")
    if epoch and not epoch.isdigit():
        fail("SOURCE_DATE_EPOCH=%s is no number of seconds" % epoch)
    stamp = datetime.datetime.fromtimestamp(int(epoch), datetime.timezone.utc) if epoch else date
    return head.group(1), version, version.rsplit("-", 1)[0], date, stamp


def read_text(path, version, date):
    with open(path, encoding="ascii") as f:
        text = f.read()
    return text.replace("@VERSION@", version).replace("@DATE@", date.strftime("%Y-%m-%d"))


def dos_text(text):
    return text.replace("\n", "\r\n").encode("ascii")


def write_zip(path, entries, stamp):
    """entries: (name in the archive, bytes). Stamped with the release date,
    marked as made on DOS with the archive bit, and without directory entries,
    so DOS unzip programs and FreeDOS's installer take them as they are."""
    partial = path + ".part"
    with zipfile.ZipFile(partial, "w", zipfile.ZIP_DEFLATED) as z:
        for name, data in entries:
            # A ZIP's stamps begin in 1980.
            info = zipfile.ZipInfo(name, max(stamp.timetuple()[:6], (1980, 1, 1, 0, 0, 0)))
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
    subprocess.run(["cmake", "--install", build, "--prefix", "/usr", "--strip"], env=env, check=True,
                   stdout=subprocess.DEVNULL)
    usr = os.path.join(stage, "usr")
    # dpkg keeps its own list of a package's files.
    os.remove(os.path.join(usr, "share", release()[0], "installed.txt"))
    binaries = [os.path.join(usr, "bin", name) for name in sorted(os.listdir(os.path.join(usr, "bin")))]
    subprocess.run(["strip", "--strip-unneeded", "--remove-section=.comment", "--remove-section=.note"]
                   + binaries, check=True)
    return usr


def read_bytes(path):
    with open(path, "rb") as f:
        return f.read()


def source_files(source):
    """The files of the source tree, by the list that git keeps or, in a tree
    unpacked from a source archive, by its MANIFEST."""
    if os.path.exists(os.path.join(source, ".git")):
        r = subprocess.run(["git", "-C", source, "ls-files", "-z"], capture_output=True)
        if r.returncode != 0:
            fail("git ls-files: " + r.stderr.decode(errors="replace").strip())
        names = [n.decode() for n in r.stdout.split(b"\0") if n]
        gone = [n for n in names if not os.path.lexists(os.path.join(source, n))]
        if gone:
            fail("files that git tracks are gone: %s" % gone)
        return sorted(set(names) - {"MANIFEST"})
    manifest = os.path.join(source, "MANIFEST")
    if not os.path.isfile(manifest):
        fail("%s is neither a git checkout nor an unpacked source archive (no MANIFEST)" % source)
    with open(manifest, encoding="utf-8") as f:
        return [line.rstrip("\n") for line in f if line.strip() and not line.startswith("#")]


def source_archive(source, out, name, upstream, stamp):
    """OUT/NAME-V.tar.gz: the tree's files under NAME-V/, with a MANIFEST that
    lists them, owned by root and stamped with the release date."""
    top = "%s-%s" % (name, upstream)
    files = source_files(source)
    manifest = ("# The files of the source archive, one a line; `make dist` in an unpacked\n"
                "# archive packs these.\n" + "".join(f + "\n" for f in files)).encode()
    seconds = int(stamp.timestamp())

    def member(name, size, mode):
        info = tarfile.TarInfo(top + "/" + name)
        info.size, info.mode, info.mtime = size, mode, seconds
        info.uname = info.gname = "root"
        return info

    path = os.path.join(out, top + ".tar.gz")
    with open(path + ".part", "wb") as raw, \
            gzip.GzipFile(filename="", mode="wb", fileobj=raw, compresslevel=9, mtime=0) as packed, \
            tarfile.open(fileobj=packed, mode="w", format=tarfile.PAX_FORMAT) as tar:
        for f in files:
            full = os.path.join(source, f)
            if os.path.islink(full):
                info = member(f, 0, 0o777)
                info.type, info.linkname = tarfile.SYMTYPE, os.readlink(full)
                tar.addfile(info)
                continue
            data = read_bytes(full)
            executable = os.stat(full).st_mode & 0o100
            tar.addfile(member(f, len(data), 0o755 if executable else 0o644), io.BytesIO(data))
        tar.addfile(member("MANIFEST", len(manifest), 0o644), io.BytesIO(manifest))
    os.replace(path + ".part", path)
    return files


def dos_packages(usr, out, work, source, files, name, upstream, date, stamp):
    """The DOS ZIP, flat, and the FreeDOS package, with FreeDOS's folders and
    the source tree zipped in SOURCE\\NAME\\SOURCES.ZIP (its names are no
    8.3 names)."""
    dos = os.path.join(usr, "share", name, "dos")
    exes = [(dos_exe(p), read_bytes(os.path.join(dos, dos_exe(p)))) for p in programs()]
    readme = dos_text(read_text(os.path.join(HERE, "README.TXT"), upstream, date))
    license_text = dos_text(read_text(os.path.join(os.path.dirname(HERE), "LICENSE"), upstream, date))
    diz = dos_text(read_text(os.path.join(HERE, "FILE_ID.DIZ"), upstream, date))
    lsm = dos_text(read_text(os.path.join(HERE, "PACKAGE.LSM"), upstream, date))
    write_zip(os.path.join(out, dos_zip_name(upstream)),
              exes + [("README.TXT", readme), ("LICENSE.TXT", license_text), ("FILE_ID.DIZ", diz)], stamp)
    sources = os.path.join(work, "SOURCES.ZIP")
    prefix = "%s-%s/" % (name, upstream)
    write_zip(sources, [(prefix + f, read_bytes(os.path.join(source, f))) for f in files], stamp)
    upper = name.upper()
    write_zip(os.path.join(out, name + ".zip"),
              [("APPINFO/%s.LSM" % upper, lsm)] + [("BIN/" + n, d) for n, d in exes]
              + [("DOC/%s/README.TXT" % upper, readme), ("DOC/%s/LICENSE.TXT" % upper, license_text),
                 ("SOURCE/%s/SOURCES.ZIP" % upper, read_bytes(sources))], stamp)


def windows_package(build, out, name, upstream, date, stamp):
    """The programs of build/windows (linked stripped) with their README and
    LICENSE, as text with CR LF; nothing when the build has no Windows
    programs."""
    windows = os.path.join(build, "windows")
    names = [p + ".exe" for p in programs()]
    if not all(os.path.isfile(os.path.join(windows, n)) for n in names):
        return
    exes = [(n, read_bytes(os.path.join(windows, n))) for n in names]
    readme = dos_text(read_text(os.path.join(HERE, "README-WIN64.TXT"), upstream, date))
    license_text = dos_text(read_text(os.path.join(os.path.dirname(HERE), "LICENSE"), upstream, date))
    write_zip(os.path.join(out, "%s-%s-win64.zip" % (name, upstream)),
              exes + [("README.TXT", readme), ("LICENSE.TXT", license_text)], stamp)


def shlib_depends(name, binaries):
    """The Depends line that dpkg-shlibdeps finds for the binaries."""
    with tempfile.TemporaryDirectory() as top:
        os.makedirs(os.path.join(top, "debian"))
        with open(os.path.join(top, "debian", "control"), "w") as f:
            f.write("Source: %s\n\nPackage: %s\nArchitecture: any\n" % (name, name))
        r = subprocess.run(["dpkg-shlibdeps", "-O"] + ["-e" + b for b in binaries], cwd=top,
                           capture_output=True, text=True)
    m = re.search(r"^shlibs:Depends=(.*)$", r.stdout, re.M)
    if r.returncode != 0:
        fail("dpkg-shlibdeps: " + r.stderr.strip())
    return m.group(1) if m else ""


def gzip_file(path):
    with open(path + ".gz", "wb") as f:
        f.write(gzip.compress(read_bytes(path), 9, mtime=0))
    os.remove(path)


def control_stanzas():
    """The source and the binary stanza of debian/control, as fields (a
    field's further lines kept as they are)."""
    with open(os.path.join(DEBIAN, "control"), encoding="ascii") as f:
        stanzas = [s for s in f.read().split("\n\n") if s.strip()]
    if len(stanzas) != 2:
        fail("debian/control: %d stanzas, not a source and one binary" % len(stanzas))
    return [dict(re.findall(r"^([A-Za-z-]+): ?(.*(?:\n .*)*)", s, re.M)) for s in stanzas]


def debian_package(stage, usr, out, name, version, stamp):
    doc = os.path.join(usr, "share", "doc", name)
    # Debian keeps the license in the copyright file, debian/copyright.
    os.remove(os.path.join(doc, "LICENSE"))
    for doc_name in os.listdir(doc):
        if os.path.getsize(os.path.join(doc, doc_name)) > DOC_GZIP_BYTES:
            gzip_file(os.path.join(doc, doc_name))
    shutil.copyfile(os.path.join(DEBIAN, "copyright"), os.path.join(doc, "copyright"))
    with open(os.path.join(doc, "changelog.Debian.gz"), "wb") as f:
        f.write(gzip.compress(read_bytes(os.path.join(DEBIAN, "changelog")), 9, mtime=0))
    man = os.path.join(usr, "share", "man", "man1")
    for page in os.listdir(man):
        gzip_file(os.path.join(man, page))

    # Stamped with the release date, so the same tree gives the same package.
    stamp = int(stamp.timestamp())
    files, kib = [], 0
    for top, dirs, names in os.walk(stage, topdown=False):
        os.chmod(top, 0o755)
        kib += 1
        os.utime(top, (stamp, stamp))
        for file_name in names:
            path = os.path.join(top, file_name)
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
    source, binary = control_stanzas()
    depends = shlib_depends(name, [os.path.join(usr, "bin", p) for p in programs()])
    # The fields in the order dpkg-gencontrol writes them; programs linked
    # statically depend on nothing.
    fields = [("Package", binary["Package"]), ("Version", version), ("Architecture", architecture),
              ("Maintainer", source["Maintainer"]), ("Installed-Size", str(kib))]
    fields += [("Depends", depends)] if depends else []
    fields += [("Section", binary.get("Section", source["Section"])),
               ("Priority", binary.get("Priority", source["Priority"])), ("Description", binary["Description"])]
    control = "".join("%s: %s\n" % field for field in fields)
    with open(os.path.join(control_dir, "control"), "w", encoding="ascii") as f:
        f.write(control)
    for control_name in ("control", "md5sums"):
        os.chmod(os.path.join(control_dir, control_name), 0o644)
    os.chmod(control_dir, 0o755)
    deb = os.path.join(out, "%s_%s_%s.deb" % (name, version, architecture))
    subprocess.run(["dpkg-deb", "--root-owner-group", "-Zxz", "--build", stage, deb], check=True,
                   stdout=subprocess.DEVNULL, env=dict(os.environ, SOURCE_DATE_EPOCH=str(stamp)))


def main():
    parser = argparse.ArgumentParser()
    for option in ("--source", "--build", "--out", "--work"):
        parser.add_argument(option, required=True)
    args = parser.parse_args()
    name, version, upstream, date, stamp = release()
    source = os.path.abspath(args.source)
    out = os.path.abspath(args.out)
    shutil.rmtree(out, ignore_errors=True)
    os.makedirs(out)
    stage = os.path.join(os.path.abspath(args.work), "root")
    usr = stage_install(os.path.abspath(args.build), stage)
    files = source_archive(source, out, name, upstream, stamp)
    dos_packages(usr, out, os.path.abspath(args.work), source, files, name, upstream, date, stamp)
    windows_package(os.path.abspath(args.build), out, name, upstream, date, stamp)
    debian_package(stage, usr, out, name, version, stamp)
    for file_name in sorted(os.listdir(out)):
        print(os.path.join(out, file_name))


if __name__ == "__main__":
    main()
