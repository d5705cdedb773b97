#!/usr/bin/env python3
"""check_dist.py --dist DIST --source S --dos D --host H --work W CHECK

Checks one package that `make dist` wrote to DIST, read back with the tools a
user has (unzip, dpkg, lintian, tar, mtools), not with the code that made it:

    dos_zip      TWSK10A.ZIP (the version in an 8.3 name): flat, the build's
                 DOS programs, and texts in ASCII with CR LF, README.TXT
                 within 79 columns, FILE_ID.DIZ within 10 lines of 45
                 characters
    freedos_zip  twinseek.zip: FreeDOS's folders, 8.3 names, the LSM entry
                 with FreeDOS's fields, the source archive's files in
                 SOURCE\TWINSEEK\SOURCES.ZIP
    deb          the Debian package's files and fields, its programs
                 hardened (hardening-check), its docs compressed past 4 KB;
                 installed into a scratch root with dpkg --root, its
                 programs run, and removed without a trace
    lintian      lintian finds no error and no hardening tag (warnings and
                 notes are shown)
    source       the source archive holds the tree's files (git's in a
                 checkout, MANIFEST's in an unpacked archive) and a MANIFEST
                 of them
    version      every package, and the manual page, carries the version that
                 the finder's banner shows
    fat_copy     DIST copied onto a FAT disk image with mtools, as onto a
                 stick for a DOS machine, reads back whole, file by file
    windows_zip  the Windows programs, stripped, and a README.TXT that tells
                 the drives, DOS_DRIVES and the limits
"""
import argparse
import glob
import os
import re
import shutil
import subprocess
import sys
import zipfile

DOS_NAME = re.compile(r"[A-Z0-9_~!#$%&'()@^`{}-]{1,8}(\.[A-Z0-9_~!#$%&'()@^`{}-]{1,3})?")
NAME = "twinseek"
HERE = os.path.dirname(os.path.abspath(__file__))
with open(os.path.join(os.path.dirname(os.path.dirname(HERE)), "dist", "programs.txt"), encoding="ascii") as f:
    PROGRAMS = [line.strip() for line in f if line.strip() and not line.startswith("#")]
EXES = [p.upper()[:8] + ".EXE" for p in PROGRAMS]  # DOS names: eight letters
DOS_ZIP = EXES + ["README.TXT", "LICENSE.TXT", "FILE_ID.DIZ"]
FREEDOS_ZIP = (["APPINFO/TWINSEEK.LSM"] + ["BIN/" + e for e in EXES]
               + ["DOC/TWINSEEK/README.TXT", "DOC/TWINSEEK/LICENSE.TXT", "SOURCE/TWINSEEK/SOURCES.ZIP"])
# The fields of a FreeDOS package's LSM entry, in their order.
LSM_FIELDS = ["Title", "Version", "Entered-date", "Description", "Summary", "Keywords", "Author",
              "Maintained-by", "Primary-site", "Original-site", "Platforms", "Copying-policy"]
WINDOWS_ZIP = [p + ".exe" for p in PROGRAMS] + ["README.TXT", "LICENSE.TXT"]
DEB_FILES = sorted(["usr/bin/" + p for p in PROGRAMS] + ["usr/share/man/man1/%s.1.gz" % p for p in PROGRAMS]
                   + ["usr/share/twinseek/dos/" + e for e in EXES]
                   + ["usr/share/doc/twinseek/README", "usr/share/doc/twinseek/changelog.Debian.gz",
                      "usr/share/doc/twinseek/copyright"])
# What README.TXT must tell a DOS user, and the Windows one a Windows user.
README_WORDS = ["TWINSEEK [Device:] [SecondDevice:] [/H] [/S]", "BLINKUP [TopScanLine BottomScanLine] [/D] [/H]",
                "TWINCHECK [Report] [/H]", "TWINCHEC.EXE",
                "8191 files", "4000 runs", "80386", "MIT license"]
WINDOWS_README_WORDS = ["the whole\r\nof the current drive", "set DOS_DRIVES=C=D:\\photos", "8191 files",
                        "4000 runs", "not a comparison of contents"]


def run(command, **kw):
    return subprocess.run(command, capture_output=True, **kw)


def zip_names(path):
    return run(["unzip", "-Z1", path], text=True, check=True).stdout.split()


def zip_member(path, name):
    return run(["unzip", "-p", path, name], check=True).stdout


def read(path, mode="rb"):
    with open(path, mode) as f:
        return f.read()


def dos_text_problems(name, data, columns=None, lines=None):
    """ASCII text with CR LF line ends throughout, within the given bounds."""
    problems = []
    if re.search(rb"[^\r\n\x20-\x7e]", data):
        problems.append("%s: a byte outside printable ASCII" % name)
    if not data.endswith(b"\r\n") or re.search(rb"\r(?!\n)|(?<!\r)\n", data):
        problems.append("%s: not every line ends with CR LF" % name)
    rows = data.split(b"\r\n")[:-1]
    if columns is not None:
        wide = [n for n, row in enumerate(rows, 1) if len(row) > columns]
        if wide:
            problems.append("%s: lines %s are wider than %d columns" % (name, wide, columns))
    if lines is not None and len(rows) > lines:
        problems.append("%s: %d lines, more than %d" % (name, len(rows), lines))
    return problems


def program_version(host):
    r = run([os.path.join(host, "twinseek"), "/h"], start_new_session=True)
    m = re.search(rb"\(Ver\. ([^)]+)\)", r.stdout)
    return m.group(1).decode() if m else None


def dos_zip(args):
    """The DOS ZIP: TWSK and the version without its dots."""
    return os.path.join(args.dist, "TWSK%s.ZIP" % program_version(args.host).replace(".", "").upper())


def check_dos_zip(args):
    zip_path = dos_zip(args)
    if not DOS_NAME.fullmatch(os.path.basename(zip_path)) or not os.path.isfile(zip_path):
        return ["no DOS ZIP %s with an 8.3 name" % zip_path]
    names = zip_names(zip_path)
    problems = [] if names == DOS_ZIP else ["members %s, expected %s" % (names, DOS_ZIP)]
    problems += ["%s is no 8.3 DOS name" % n for n in names if not DOS_NAME.fullmatch(n)]
    for exe in EXES:
        if zip_member(zip_path, exe) != read(os.path.join(args.dos, exe)):
            problems.append(exe + " is not the build's")
    readme = zip_member(zip_path, "README.TXT")
    problems += dos_text_problems("README.TXT", readme, columns=79)
    problems += ["README.TXT does not say %r" % w for w in README_WORDS if w.encode() not in readme]
    license_text = zip_member(zip_path, "LICENSE.TXT")
    problems += dos_text_problems("LICENSE.TXT", license_text)
    if license_text != read(os.path.join(args.source, "LICENSE")).replace(b"\n", b"\r\n"):
        problems.append("LICENSE.TXT is not LICENSE")
    problems += dos_text_problems("FILE_ID.DIZ", zip_member(zip_path, "FILE_ID.DIZ"), columns=45, lines=10)
    return problems


def check_freedos_zip(args):
    zip_path = os.path.join(args.dist, NAME + ".zip")
    names = zip_names(zip_path)
    problems = [] if names == FREEDOS_ZIP else ["members %s, expected %s" % (names, FREEDOS_ZIP)]
    problems += ["%s: %s is no 8.3 DOS name" % (n, part) for n in names for part in n.split("/")
                 if not DOS_NAME.fullmatch(part)]
    for name in FREEDOS_ZIP[1:-1]:
        if zip_member(zip_path, name) != zip_member(dos_zip(args), os.path.basename(name)):
            problems.append("%s differs from the DOS ZIP's %s" % (name, os.path.basename(name)))
    problems += sources_problems(args, zip_path)
    lsm = zip_member(zip_path, "APPINFO/TWINSEEK.LSM")
    problems += dos_text_problems("TWINSEEK.LSM", lsm, columns=79)
    rows = lsm.decode("ascii", "replace").split("\r\n")[:-1]
    if rows[:1] != ["Begin3"] or rows[-1:] != ["End"]:
        problems.append("TWINSEEK.LSM does not run from Begin3 to End")
    fields = [re.match(r"([A-Za-z-]+):", row).group(1) for row in rows if re.match(r"[A-Za-z-]+:", row)]
    if fields != LSM_FIELDS:
        problems.append("TWINSEEK.LSM fields %s, expected %s" % (fields, LSM_FIELDS))
    if not re.search(r"^Entered-date: +[0-9]{4}-[0-9]{2}-[0-9]{2}$", "\n".join(rows), re.M):
        problems.append("TWINSEEK.LSM: Entered-date is not YYYY-MM-DD")
    problems += ["TWINSEEK.LSM: %s is no web address" % row for row in rows
                 if re.match(r"(Primary|Original)-site:", row) and not re.search(r": +https?://\S+$", row)]
    # What FreeDOS's package lists show: every program of the package.
    summary = re.search(r"^Summary:([^\r\n]*(?:\r\n {2,}[^\r\n]*)*)", lsm.decode("ascii", "replace"), re.M)
    problems += ["TWINSEEK.LSM: the Summary does not name %s" % p.upper() for p in PROGRAMS
                 if not summary or p.upper() not in summary.group(1)]
    return problems


def sources_problems(args, zip_path):
    """SOURCE/TWINSEEK/SOURCES.ZIP holds the files of the source archive, byte
    for byte, under the same folder (its MANIFEST apart)."""
    archives = glob.glob(os.path.join(args.dist, NAME + "-*.tar.gz"))
    if len(archives) != 1:
        return ["%d source archives" % len(archives)]
    work = os.path.join(args.work, "sources")
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    run(["tar", "-xzf", archives[0], "-C", work], check=True)
    top = os.path.basename(archives[0])[:-len(".tar.gz")]
    with open(os.path.join(work, "SOURCES.ZIP"), "wb") as f:
        f.write(zip_member(zip_path, "SOURCE/TWINSEEK/SOURCES.ZIP"))
    problems = []
    with zipfile.ZipFile(os.path.join(work, "SOURCES.ZIP")) as z:
        names = sorted(z.namelist())
        wanted = sorted(top + "/" + line for line in read(os.path.join(work, top, "MANIFEST"), "r").splitlines()
                        if line and not line.startswith("#"))
        if names != wanted:
            problems.append("SOURCES.ZIP holds %s, not %s" % (sorted(set(names) - set(wanted)),
                                                              sorted(set(wanted) - set(names))))
        problems += ["SOURCES.ZIP: %s is not the source archive's" % n for n in names
                     if n in wanted and z.read(n) != read(os.path.join(work, n))]
    return problems


def check_windows_zip(args):
    """twinseek-V-win64.zip: the build's Windows programs, stripped, which
    start on their own under wine (static: no DLL of the compiler's to ship),
    and a README.TXT that tells a Windows user what a bare twinseek scans."""
    zips = glob.glob(os.path.join(args.dist, NAME + "-*-win64.zip"))
    if len(zips) != 1:
        return ["%d Windows packages in %s" % (len(zips), args.dist)]
    zip_path = zips[0]
    names = zip_names(zip_path)
    problems = [] if names == WINDOWS_ZIP else ["members %s, expected %s" % (names, WINDOWS_ZIP)]
    exes = [n for n in WINDOWS_ZIP if n.endswith(".exe")]
    for exe in exes:
        if zip_member(zip_path, exe) != read(os.path.join(args.windows, exe)):
            problems.append(exe + " is not the build's")
    readme = zip_member(zip_path, "README.TXT")
    problems += dos_text_problems("README.TXT", readme, columns=79)
    problems += ["README.TXT does not say %r" % w for w in WINDOWS_README_WORDS if w.encode() not in readme]
    version = program_version(args.host)
    if not readme.startswith(("TWINSEEK %s " % version).encode()):
        problems.append("README.TXT does not begin with TWINSEEK " + version)
    if zip_member(zip_path, "LICENSE.TXT") != read(os.path.join(args.source, "LICENSE")).replace(b"\n", b"\r\n"):
        problems.append("LICENSE.TXT is not LICENSE")
    shutil.rmtree(args.work, ignore_errors=True)
    os.makedirs(args.work)
    run(["unzip", "-q", zip_path, "-d", args.work], check=True)
    for exe in exes:
        sections = run(["x86_64-w64-mingw32-objdump", "-h", os.path.join(args.work, exe)], text=True).stdout
        symbols = run(["x86_64-w64-mingw32-objdump", "-t", os.path.join(args.work, exe)], text=True).stdout
        debug = re.findall(r"^\s*\d+\s+(\.debug\S*)", sections, re.M)
        if debug or "SYMBOL TABLE" not in symbols or re.search(r"^\[\s*\d+\]", symbols, re.M):
            problems.append("%s is not stripped: sections %s, symbols %s" % (exe, debug, symbols.count("\n[")))
    sys.path.insert(0, os.path.join(args.source, "tests", "common"))
    from wine import WineSession
    with WineSession() as wine:
        r = wine.run([os.path.join(args.work, "twinseek.exe"), "--version"], capture_output=True, timeout=120)
    if r.returncode != 0 or r.stdout != ("TWINSEEK %s\n" % version).encode():
        problems.append("the packaged twinseek.exe --version: status %d, %r" % (r.returncode, r.stdout))
    return problems


def the_deb(args):
    debs = glob.glob(os.path.join(args.dist, NAME + "_*.deb"))
    if len(debs) != 1:
        raise SystemExit("FAIL %d Debian packages in %s" % (len(debs), args.dist))
    return debs[0]


def depends_met(depends):
    """Each dependency (name, optional >= version) is installed on this machine."""
    problems = []
    for item in [i for i in depends.split(",") if i.strip()]:
        m = re.fullmatch(r"\s*([a-z0-9.+-]+)(?: \(>= ([^)]+)\))?\s*", item)
        if not m:
            problems.append("Depends: cannot read %r" % item)
            continue
        r = run(["dpkg-query", "-W", "-f", "${Version}", m.group(1)], text=True)
        if r.returncode != 0:
            problems.append("Depends: %s is not installed here" % m.group(1))
        elif m.group(2) and run(["dpkg", "--compare-versions", r.stdout, "ge", m.group(2)]).returncode != 0:
            problems.append("Depends: %s %s is older than %s" % (m.group(1), r.stdout, m.group(2)))
    return problems


def check_deb(args):
    deb = the_deb(args)
    problems = []
    fields = {}
    for field in ("Package", "Version", "Architecture", "Depends", "Maintainer", "Description"):
        fields[field] = run(["dpkg-deb", "-f", deb, field], text=True).stdout.strip()
    arch = run(["dpkg", "--print-architecture"], text=True).stdout.strip()
    name = "%s_%s_%s.deb" % (NAME, fields["Version"], arch)
    if os.path.basename(deb) != name or fields["Package"] != NAME:
        problems.append("%s: Package %s, Version %s" % (os.path.basename(deb), fields["Package"], fields["Version"]))
    problems += depends_met(fields["Depends"])
    listing = run(["dpkg-deb", "-c", deb], text=True, check=True).stdout.splitlines()
    files = sorted(line.split()[-1][2:] for line in listing if not line.startswith("d"))
    if files != DEB_FILES:
        problems.append("files %s, expected %s" % (files, DEB_FILES))
    for line in listing:
        mode, owner, name = line.split()[0], line.split()[1], line.split()[-1][2:]
        if owner != "root/root":
            problems.append("%s belongs to %s" % (name, owner))
        want = "drwxr-xr-x" if mode[0] == "d" else "-rwxr-xr-x" if name.startswith("usr/bin/") else "-rw-r--r--"
        if mode != want:
            problems.append("%s has mode %s" % (name, mode))
        # Debian compresses the docs past 4 KB, the copyright file apart.
        size = int(line.split()[2])
        if name.startswith("usr/share/doc/") and not name.endswith((".gz", "/copyright")) and size > 4096:
            problems.append("%s: %d bytes, not compressed" % (name, size))

    # A throwaway install into a scratch root: dpkg's own database there holds
    # nothing else, so the dependencies were checked against this machine above.
    root = os.path.join(args.work, "root")
    shutil.rmtree(args.work, ignore_errors=True)
    for folder in ("var/lib/dpkg/info", "var/lib/dpkg/updates"):
        os.makedirs(os.path.join(root, folder))
    open(os.path.join(root, "var/lib/dpkg/status"), "w").close()
    dpkg = ["dpkg", "--root=" + root, "--force-depends", "--force-not-root", "--log=/dev/null"]
    if os.geteuid() != 0:
        dpkg.insert(0, "fakeroot")  # dpkg gives the files to root
    r = run(dpkg + ["-i", deb], text=True)
    if r.returncode != 0:
        return problems + ["dpkg -i: " + r.stdout + r.stderr]
    installed = sorted(run(dpkg + ["-L", NAME], text=True).stdout.split())
    missing = [f for f in DEB_FILES if "/" + f not in installed or not os.path.isfile(os.path.join(root, f))]
    problems += ["dpkg -i did not install " + f for f in missing]

    # The copyright file ends with the text of LICENSE below its copyright line.
    copyright_text = read(os.path.join(root, "usr/share/doc/twinseek/copyright"), "r")
    license_text = read(os.path.join(args.source, "LICENSE"), "r")
    permission = license_text[license_text.index("Permission"):].rstrip().split("\n")
    body = "".join(" %s\n" % (line or ".") for line in permission)
    if not copyright_text.endswith("\nLicense: Expat\n" + body):
        problems.append("the copyright file does not end with the text of LICENSE")

    folder = os.path.join(args.work, "folder")
    os.makedirs(folder)
    for name in ("A.TXT", "B.TXT"):
        with open(os.path.join(folder, name), "w") as f:
            f.write("same\n")
        os.utime(os.path.join(folder, name), (820000000, 820000000))
    r = run([os.path.join(root, "usr/bin/twinseek"), "/s"], env=dict(os.environ, DOS_DRIVES="C=" + folder),
            start_new_session=True)
    if r.returncode != 0 or b"C:\\A.TXT\r\n 5 " not in r.stdout or b"Found 1 runs of multiples." not in r.stdout:
        problems.append("installed twinseek: status %d, output %r" % (r.returncode, r.stdout[-300:]))
    report = r.stdout
    r = run([os.path.join(root, "usr/bin/twincheck")], input=report, env=dict(os.environ, DOS_DRIVES="C=" + folder),
            start_new_session=True)
    if r.returncode != 0 or b"Run 1: confirmed\r\n" not in r.stdout:
        problems.append("installed twincheck: status %d, output %r" % (r.returncode, r.stdout[-300:]))
    r = run([os.path.join(root, "usr/bin/blinkup"), "5"], start_new_session=True)
    if r.returncode != 0 or not r.stdout.startswith(b"\r\nToo few numerical parameters."):
        problems.append("installed blinkup: status %d, output %r" % (r.returncode, r.stdout[:200]))
    # The programs as Debian hardens them; control-flow protection would need
    # glibc's own start files built with it, which Debian 12's are not.
    r = run(["hardening-check", "--nocfprotection"] + [os.path.join(root, "usr/bin", p) for p in PROGRAMS],
            text=True)
    print(r.stdout.strip())
    if r.returncode != 0:
        problems.append("hardening-check (status %d): %s" % (r.returncode, r.stdout + r.stderr))
    readme = read(os.path.join(root, "usr/share/doc/twinseek/README"), "r")
    if "DOS_DRIVES" not in readme or "make test" in readme:
        problems.append("usr/share/doc/twinseek/README is not the users' README")
    # apropos finds the finder by what it is for.
    man = os.path.join(args.work, "man")
    shutil.copytree(os.path.join(root, "usr/share/man"), man)
    run(["mandb", "-q", man], check=True)
    r = run(["apropos", "duplicate"], env=dict(os.environ, MANPATH=man), text=True)
    if not re.search(r"^twinseek \(1\)", r.stdout, re.M):
        problems.append("apropos duplicate does not find twinseek: %r" % r.stdout)
    for page in PROGRAMS:
        r = run(["man", "-l", os.path.join(root, "usr/share/man/man1/%s.1.gz" % page)],
                env=dict(os.environ, MANWIDTH="80"), text=True)
        if r.returncode != 0 or "EXIT STATUS" not in r.stdout:
            problems.append("man -l %s.1.gz: %s" % (page, r.stderr.strip()))

    r = run(dpkg + ["--purge", NAME], text=True)
    if r.returncode != 0:
        problems.append("dpkg --purge: " + r.stdout + r.stderr)
    left = [os.path.relpath(os.path.join(top, n), root) for top, dirs, names in os.walk(os.path.join(root, "usr"))
            for n in names + dirs]
    if left:
        problems.append("left after dpkg --purge: %s" % left)
    return problems


def check_lintian(args):
    r = run(["lintian", "--fail-on", "error", "--display-info", the_deb(args)], text=True)
    print(r.stdout.strip())
    errors = [line for line in r.stdout.splitlines() if line.startswith("E:")]
    hardening = [line for line in r.stdout.splitlines() if re.match(r"[EWIP]: \S+: hardening-", line)]
    if r.returncode != 0 or errors or hardening:
        return ["lintian (status %d): %s" % (r.returncode, r.stderr.strip() or errors + hardening)]
    return []


def tree_files(source):
    """The files of the tree: git's in a checkout, its MANIFEST's in an
    unpacked archive."""
    if os.path.exists(os.path.join(source, ".git")):
        return sorted(run(["git", "-C", source, "ls-files"], text=True, check=True).stdout.split("\n")[:-1])
    return sorted(l for l in read(os.path.join(source, "MANIFEST"), "r").split("\n") if l and not l.startswith("#"))


def check_source(args):
    archives = glob.glob(os.path.join(args.dist, NAME + "-*.tar.gz"))
    if len(archives) != 1:
        return ["%d source archives" % len(archives)]
    prefix = os.path.basename(archives[0])[:-len(".tar.gz")] + "/"
    members = run(["tar", "-tzf", archives[0]], text=True, check=True).stdout.split("\n")
    files = sorted(m[len(prefix):] for m in members if m and not m.endswith("/"))
    outside = [m for m in members if m and not m.startswith(prefix)]
    tracked = sorted(set(tree_files(args.source)) - {"MANIFEST"})
    problems = ["outside %s: %s" % (prefix, outside)] if outside else []
    if files != sorted(tracked + ["MANIFEST"]):
        problems.append("archive holds %s\n     not the tree's %s"
                        % (sorted(set(files) - set(tracked) - {"MANIFEST"}), sorted(set(tracked) - set(files))))
    work = os.path.join(args.work, "unpacked")
    shutil.rmtree(args.work, ignore_errors=True)
    os.makedirs(work)
    run(["tar", "-xzf", archives[0], "-C", work], check=True)
    listed = sorted(l for l in read(os.path.join(work, prefix, "MANIFEST"), "r").split("\n")
                    if l and not l.startswith("#"))
    if listed != tracked:
        problems.append("MANIFEST lists %s, not the tree's files" % (set(listed) ^ set(tracked)))
    problems += ["%s differs from the tree's" % f for f in tracked
                 if os.path.isfile(os.path.join(work, prefix, f))
                 and read(os.path.join(work, prefix, f)) != read(os.path.join(args.source, f))]
    return problems


def check_version(args):
    version = program_version(args.host)
    if not version:
        return ["twinseek /h shows no version"]
    print("the banner's version: " + version)
    deb_version = run(["dpkg-deb", "-f", the_deb(args), "Version"], text=True).stdout.strip()
    archive = os.path.basename("".join(glob.glob(os.path.join(args.dist, NAME + "-*.tar.gz"))))
    readme = zip_member(dos_zip(args), "README.TXT").decode("ascii", "replace")
    lsm = zip_member(os.path.join(args.dist, NAME + ".zip"), "APPINFO/TWINSEEK.LSM").decode("ascii", "replace")
    found = {"the Debian package": re.fullmatch(r"(.+)-[^-]+", deb_version),
             "the source archive": re.fullmatch(NAME + r"-(.+)\.tar\.gz", archive),
             "README.TXT": re.match(r"TWINSEEK (\S+) ", readme),
             "TWINSEEK.LSM": re.search(r"^Version: +(\S+)\r$", lsm, re.M),
             "man/twinseek.1": re.search(r'^\.TH .* "TWINSEEK (\S+)"', read(os.path.join(
                 args.source, "man", "twinseek.1"), "r"), re.M)}
    texts = {where: m.group(1) if m else None for where, m in found.items()}
    # TWINCHECK ships in the same packages: it carries their version too.
    checker = run([os.path.join(args.host, "twincheck"), "--version"], start_new_session=True).stdout.decode()
    texts["twincheck --version"] = checker[len("TWINCHECK "):].strip() if checker.startswith("TWINCHECK ") else None
    return ["%s says %s" % (where, v) for where, v in texts.items() if v != version]


def check_fat_copy(args):
    """The packages copied onto a FAT image, as a user carries them to a DOS
    machine on a stick: every file there, whole; names that differ in case
    alone would land on one file."""
    names = sorted(os.listdir(args.dist))
    total = sum(os.path.getsize(os.path.join(args.dist, n)) for n in names)
    shutil.rmtree(args.work, ignore_errors=True)
    os.makedirs(os.path.join(args.work, "back"))
    image = os.path.join(args.work, "stick.img")
    env = dict(os.environ, MTOOLS_SKIP_CHECK="1")
    run(["mkfs.fat", "-C", image, str(total * 2 // 1024 + 2048)], check=True)
    r = run(["mcopy", "-i", image, "-s", "-m", "-D", "o"] + [os.path.join(args.dist, n) for n in names] + ["::/"],
            env=env, text=True)
    problems = ["mcopy: " + r.stderr.strip()] if r.returncode != 0 else []
    # Each named for the programs, the DOS ZIP by an 8.3 name of its own.
    version = program_version(args.host)
    wanted = [r"TWSK%s\.ZIP" % re.escape(version.replace(".", "").upper()), r"twinseek\.zip",
              r"twinseek_%s-[^_]+_[a-z0-9]+\.deb" % re.escape(version), r"twinseek-%s\.tar\.gz" % re.escape(version)]
    if args.windows_built:
        wanted.append(r"twinseek-%s-win64\.zip" % re.escape(version))
    for pattern in wanted:
        if len([n for n in names if re.fullmatch(pattern, n)]) != 1:
            problems.append("no package %s in %s" % (pattern, names))
    problems += ["%s: a package not named for the programs" % n for n in names
                 if not any(re.fullmatch(p, n) for p in wanted)]
    r = run(["mcopy", "-i", image, "-s", "-n", "::/*", os.path.join(args.work, "back")], env=env, text=True)
    if r.returncode != 0:
        problems.append("mcopy back: " + r.stderr.strip())
    back = sorted(os.listdir(os.path.join(args.work, "back")))
    if len(back) != len(names):
        problems.append("%d files on the stick, %d in %s: %s" % (len(back), len(names), args.dist, back))
    for n in names:
        copy = os.path.join(args.work, "back", n)
        if not os.path.isfile(copy) or read(copy) != read(os.path.join(args.dist, n)):
            problems.append("%s did not come back whole" % n)
    return problems


CHECKS = {"dos_zip": check_dos_zip, "freedos_zip": check_freedos_zip, "deb": check_deb, "lintian": check_lintian,
          "source": check_source, "version": check_version, "windows_zip": check_windows_zip,
          "fat_copy": check_fat_copy}


def main():
    parser = argparse.ArgumentParser()
    for option in ("--dist", "--source", "--dos", "--host", "--work"):
        parser.add_argument(option, required=True)
    parser.add_argument("--windows", help="the build's Windows programs")
    parser.add_argument("--windows-built", action="store_true", help="make dist made the Windows package")
    parser.add_argument("check", choices=sorted(CHECKS))
    args = parser.parse_args()
    args.work = os.path.join(os.path.abspath(args.work), args.check)
    problems = CHECKS[args.check](args)
    for p in problems:
        print("FAIL " + p)
    print("%s: %d problems" % (args.check, len(problems)))
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
