#!/usr/bin/env python3
"""Runs a session of cases.txt: the DOS executables in one DOSBox session, or
on FreeDOS under QEMU, the host build on the same images, and compares the two.

    run_dos.py [--lane dosbox|freedos] [--table FILE] [--stall-seconds N] --build BUILD --work DIR SESSION
    run_dos.py --find-boot

The FreeDOS lane boots the floppy named by FREEDOS_BOOT_IMAGE, else
../shared/freedos/FDBOOT.IMG beside the source tree. Without one it says so
in one line and ends with status 77 (a skipped test), or fails when CI is
set. --find-boot only looks for the floppy and says so when there is none.

For every case the DOS program's standard output (redirected to a file) must
equal the host program's byte for byte, apart from the date, time and elapsed
time of the finder's closing line, and the two exit statuses must be equal. A `cursor` case also reads the cursor shape back with
CURSOR.EXE after the run. A `full` case redirects the output to a fresh copy
of a nearly full image: it must end with status 101, leave a prefix of the
host's output in the file, and leave a file system that fsck.fat accepts.
See cases.txt for the notation.
"""
import argparse
import hashlib
import os
import re
import shlex
import shutil
import socket
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
MKIMAGE = os.path.join(ROOT, "tests", "images", "mkimage.py")
sys.path.insert(0, os.path.join(ROOT, "tests", "common"))
import fat_layout as fat  # noqa: E402
from on_pty import run_on_pty  # noqa: E402

CLOSING = re.compile(
    rb" DATE: (Sun|Mon|Tue|Wed|Thu|Fri|Sat) [1-9][0-9]?-[A-Z][a-z]+-[0-9]{4} "
    rb"[0-2][0-9]:[0-5][0-9]:[0-5][0-9]   ELAPSED: [0-9]{2}:[0-5][0-9]:[0-5][0-9]\.[0-9]{2}\r\n\Z")
CLOSING_MASK = b" DATE: (date time)   ELAPSED: (elapsed)\r\n"

PROGRAMS = {"twinseek": ("TWINSEEK.EXE", "bin/twinseek"), "blinkup": ("BLINKUP.EXE", "bin/blinkup"),
            "twincheck": ("TWINCHEC.EXE", "bin/twincheck")}
FREE_LETTERS = "GHIJKLMNOPQRSTUVWXY"  # for the copies of `full` cases


class TableError(Exception):
    pass


# A session's drive that stands for a directory of another, D=C:\SAME: SUBST.EXE
# makes it on FreeDOS; on the host it is the image's folder (C.img:\SAME).
SUBSTITUTE = re.compile(r"[A-Za-z]:\\.*")


def read_table(path):
    """Returns (images, sessions): image descriptions by name, and the cases of
    each session, in table order."""
    images, sessions, current = {}, {}, None
    with open(path, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            where = "%s:%d" % (os.path.basename(path), number)
            line = line.split("#", 1)[0].strip()
            if not line:
                continue
            kind, _, rest = line.partition(" ")
            if kind == "image":
                words = shlex.split(rest)
                images[words[0]] = (os.path.join(HERE, words[1]), words[2:])
            elif kind == "session":
                words = rest.split()
                bound = [int(w[6:]) for w in words[1:] if w.startswith("bound=")]
                lanes = [w[6:].split(",") for w in words[1:] if w.startswith("lanes=")]
                drives = dict(w.split("=", 1) for w in words[1:] if not w.startswith(("bound=", "lanes=")))
                current = {"name": words[0], "drives": drives, "cases": [], "bound": bound[0] if bound else None,
                           "lanes": lanes[0] if lanes else ("dosbox", "freedos")}
                sessions[words[0]] = current
                for letter, folder in drives.items():
                    if not SUBSTITUTE.fullmatch(folder):
                        continue
                    if folder[0].upper() not in (k.upper() for k, v in drives.items() if not SUBSTITUTE.fullmatch(v)):
                        raise TableError(where + ": %s=%s names no drive of an image" % (letter, folder))
                    if "dosbox" in current["lanes"]:
                        raise TableError(where + ": %s=%s is made by SUBST.EXE, which only FreeDOS takes: "
                                         "lanes=freedos" % (letter, folder))
                    # Checked as a test program's run, so that a letter
                    # past LASTDRIVE fails here; made again in later boots.
                    current["cases"].append({"kind": "alone", "command": "SUBST.EXE %s: %s" % (letter, folder),
                                             "where": where, "status": 0, "pattern": "", "cursor": None,
                                             "substitute": True})
            elif kind in ("alone", "before", "run", "full", "break", "check", "pipe", "remove"):
                if current is None:
                    raise TableError(where + ": a case before the first session")
                current["cases"].append(parse_case(kind, rest, where))
            else:
                raise TableError(where + ": unknown line " + kind)
    return images, sessions


def parse_case(kind, rest, where):
    """run PROGRAM ARGUMENTS [| cursor TOP BOTTOM | cursor same | heap short|enough]
    full IMAGE FREE PROGRAM ARGUMENTS
    break PROGRAM ARGUMENTS
    alone EXE ARGUMENTS | status N output PATTERN
    before COMMAND"""
    if kind == "before":
        return {"kind": kind, "command": rest, "where": where}
    if kind in ("check", "pipe"):
        return {"kind": kind, "program": "twincheck", "arguments": rest.strip(), "where": where, "cursor": None,
                "heap": None}
    if kind == "remove":
        fields = [f.strip() for f in rest.split("|")]
        if len(fields) != 3:
            raise TableError(where + ": remove ARGUMENTS | CHANGED | REMOVED")
        paths = [[] if f == "-" else f.split() for f in fields[1:]]
        return {"kind": kind, "program": "twincheck", "arguments": fields[0], "changed": paths[0],
                "removed": paths[1], "where": where, "cursor": None, "heap": None}
    text, _, check = rest.partition("|")
    if kind == "alone":
        m = re.fullmatch(r"\s*status ([0-9]+) output(?: (.*))?", check.rstrip())
        if not m:
            raise TableError(where + ": alone EXE ARGUMENTS | status N output PATTERN")
        return {"kind": kind, "command": text.strip(), "where": where, "status": int(m.group(1)),
                "pattern": (m.group(2) or "").strip(), "cursor": None}
    words = text.split()
    case = {"kind": kind, "where": where, "cursor": None}
    if kind == "full":
        if len(words) < 2 or not words[1].isdigit():
            raise TableError(where + ": full IMAGE FREE PROGRAM ARGUMENTS")
        case["image"] = words.pop(0)
        case["free"] = int(words.pop(0))
    if not words or words[0] not in PROGRAMS:
        raise TableError(where + ": names no program")
    case["program"] = words[0]
    case["arguments"] = " ".join(words[1:])
    check = check.split()
    case["console"] = check == ["console"]
    if case["console"]:
        return case
    case["heap"] = check[1] if check[:1] == ["heap"] and len(check) == 2 else None
    if case["heap"] not in (None, "short", "enough"):
        raise TableError(where + ": `heap short` or `heap enough`")
    if check and not case["heap"]:
        if check[0] != "cursor" or len(check) not in (2, 3):
            raise TableError(where + ": the check is `cursor TOP BOTTOM`, `cursor same` or `heap short|enough`")
        case["cursor"] = check[1:]
    if case["program"] == "blinkup" and kind == "run" and case["cursor"] is None:
        raise TableError(where + ": every cursor setter case says what the cursor becomes")
    return case


def build_image(name, source, work):
    """Makes the image once per content of its description, its edits (as
    in tests/twinseek/cases.txt) and the script."""
    description, edits = source
    digest = hashlib.sha256(repr(edits).encode())
    for path in (description, MKIMAGE):
        with open(path, "rb") as f:
            digest.update(f.read())
    image = os.path.join(work, "images", "%s-%s.img" % (name, digest.hexdigest()[:12]))
    if not os.path.exists(image):
        os.makedirs(os.path.dirname(image), exist_ok=True)
        partial = image + ".%d" % os.getpid()
        r = subprocess.run([sys.executable, MKIMAGE, description, partial], capture_output=True)
        if r.returncode != 0:
            raise TableError("mkimage.py %s: %s" % (description, r.stderr.decode(errors="replace")))
        if edits:
            import case_table  # tests/common: the edits of the host tables
            with open(partial, "rb") as f:
                data = case_table.apply_edits(f.read(), case_table.parse_edits(edits, name), name)
            with open(partial, "wb") as f:
                f.write(data)
        os.replace(partial, image)
    return image


def is_hard_disk(description):
    """An image with a partition table (`mbr`) mounts as a hard disk, any
    other as a floppy."""
    with open(description, encoding="utf-8") as f:
        for line in f:
            words = line.split("#", 1)[0].split()
            if words:
                return "mbr" in words[1:]
    return False


def partition_offset(image):
    """Byte offset of the FAT volume: 0 when the image begins with a FAT boot
    sector (a floppy, or a volume that carries its own partition table), else
    the start of the first partition of the MBR."""
    with open(image, "rb") as f:
        sector = f.read(fat.DISK_SECTOR)
    boot_sector = sector[0] in fat.JUMPS and fat.load(sector, fat.BYTES_PER_SECTOR, 2) == fat.DISK_SECTOR
    signed = sector[fat.SECTOR_SIGNATURE:fat.SECTOR_SIGNATURE + 2] == b"\x55\xaa"
    if not boot_sector and signed and sector[fat.PARTITION_TABLE + fat.PARTITION_TYPE] != 0:
        return fat.load(sector, fat.PARTITION_TABLE + fat.PARTITION_FIRST_SECTOR, 4) * fat.DISK_SECTOR
    return 0


def program_path(command, drive):
    """`F:\\` in a command of the table is the drive of the DOS programs."""
    return re.sub(r"(?<![A-Za-z])F:\\", lambda m: drive + ":\\", command)


def dos_batch(cases, lane, full_letters, replay=()):
    """The batch of a run: the cases' runs, each one's exit status and cursor
    reading, after the `before` commands and the drive substitutions of
    `replay` (those of earlier boots of the session), whose outputs are not
    kept."""
    p, o = lane["programs"], lane["output"]
    lines = ["@echo off", "set TEMP=%s:\\" % o, "C:"]
    lines += [program_path(c["command"] if c["kind"] == "before" else "F:\\" + c["command"], p) for c in replay]
    for n, case in cases:
        if case["kind"] == "before":
            lines.append(program_path(case["command"], p))
            continue
        if case["kind"] == "alone":
            lines.append("%s:\\%s >%s:\\%03d.OUT" % (p, program_path(case["command"], p), o, n))
            lines.append(lane["status"] % (o, n))
            continue
        if case["kind"] == "break" and not lane["keys"]:
            continue
        if case["kind"] == "break":
            # DOS looks for Ctrl-C in every call only with BREAK ON; the
            # marker on the screen tells the runner when to press it.
            lines += ["break on", "echo %s" % break_marker(n)]
        if case["kind"] == "check":
            lines.append(("%s:\\TWINSEEK.EXE %s" % (p, case["arguments"])).rstrip() + " >%s:\\%03d.LOG" % (o, n))
            lines.append("%s:\\TWINCHECK %s:\\%03d.LOG >%s:\\%03d.OUT" % (p, o, n, o, n))
            lines.append(lane["status"] % (o, n))
            continue
        if case["kind"] == "remove":
            # The script written, a copy changed after it, the script run
            # with TWINCHEC.EXE in the PATH.
            lines.append(("%s:\\TWINSEEK.EXE %s" % (p, case["arguments"])).rstrip() + " >%s:\\%03d.LOG" % (o, n))
            lines.append("%s:\\TWINCHEC.EXE %s:\\%03d.LOG /b >%s:\\%03d.BAT" % (p, o, n, o, n))
            # Appended to: DOSBox 0.74, writing a file anew, leaves its old
            # cluster marked used.
            lines += ["echo changed>>%s" % path for path in case["changed"]]
            lines += ["set PATH=%s:\\" % p, "call %s:\\%03d.BAT >%s:\\%03d.OUT" % (o, n, o, n)]
            lines.append(lane["status"] % (o, n))
            continue
        if case["kind"] == "pipe" and not lane["pipes"]:
            continue
        if case["kind"] == "pipe":
            lines.append(("%s:\\TWINSEEK.EXE %s" % (p, case["arguments"])).rstrip()
                         + " | %s:\\TWINCHECK >%s:\\%03d.OUT" % (p, o, n))
            lines.append(lane["status"] % (o, n))
            continue
        exe = PROGRAMS[case["program"]][0]
        target = "%s:\\OUT.TXT" % full_letters[n] if case["kind"] == "full" else "%s:\\%03d.OUT" % (o, n)
        if case["cursor"] is not None:
            lines.append("%s:\\CURSOR.EXE >%s:\\%03d.PRE" % (p, o, n))
        lines.append(("%s:\\%s %s" % (p, exe, case["arguments"])).rstrip() + " >" + target)
        lines.append(lane["status"] % (o, n))
        if case["cursor"] is not None:
            lines.append("%s:\\CURSOR.EXE >%s:\\%03d.CUR" % (p, o, n))
        if case["kind"] == "break":
            lines.append("break off")
    lines += lane["end"]
    return "".join(line + "\r\n" for line in lines)


def status_batch():
    """RC.BAT FILE: writes the exit status of the program that ran last."""
    lines = ["set RC=0"] + ["if errorlevel %d set RC=%d" % (n, n) for n in range(1, 256)]
    lines.append("echo %RC%>%1")
    return "".join(line + "\r\n" for line in lines)


def write_text(path, text):
    with open(path, "w", newline="") as f:
        f.write(text)


def program_folder(build, into):
    """The programs and the test programs, side by side: the DOS drive of the
    programs."""
    os.makedirs(into, exist_ok=True)
    for folder in ("dos", os.path.join("tests", "dos")):
        for name in os.listdir(os.path.join(build, folder)):
            if name.endswith(".EXE"):
                shutil.copyfile(os.path.join(build, folder, name), os.path.join(into, name))
    return into


# How each lane writes the exit status of the program that ran last.
# Only QEMU's monitor can press a key during a run.
# DOSBox's shell runs no pipe: it writes the first program's output where
# the last one's goes.
DOSBOX_LANE = {"programs": "F", "output": "E", "status": "call E:\\RC.BAT %s:\\%03d.RC", "end": ["exit"],
               "keys": False, "pipes": False}


def run_dosbox(session_dir, build, cases, disks, full_images, bound=None):
    """One DOSBox run of every case: E: is a folder for the outputs, F: one
    for the programs, the disks are mounted as images."""
    out_dir = os.path.join(session_dir, "out")
    full_letters, mounts = {}, []
    for letter, (image, hard_disk) in disks.items():
        mounts.append(dosbox_mount(letter, image, hard_disk))
    for i, (n, (image, hard_disk)) in enumerate(sorted(full_images.items())):
        full_letters[n] = FREE_LETTERS[i]
        mounts.append(dosbox_mount(full_letters[n], image, hard_disk))
    write_text(os.path.join(out_dir, "RUN.BAT"), dos_batch(list(enumerate(cases, 1)), DOSBOX_LANE, full_letters))
    write_text(os.path.join(out_dir, "RC.BAT"), status_batch())
    conf = os.path.join(session_dir, "dosbox.conf")
    autoexec = ["mount e %s" % out_dir, "mount f %s" % program_folder(build, os.path.join(session_dir, "programs"))]
    autoexec += mounts + ["E:\\RUN.BAT"]
    with open(conf, "w") as f:
        f.write("[sdl]\nusescancodes=false\n[dosbox]\nmemsize=16\n[cpu]\ncore=dynamic\ncycles=fixed 300000\n"
                "[mixer]\nnosound=true\n[speaker]\npcspeaker=false\ntandy=off\ndisney=false\n"
                "[midi]\nmpu401=none\nmididevice=none\n[autoexec]\n" + "\n".join(autoexec) + "\n")
    home = os.path.join(session_dir, "home")
    os.makedirs(home, exist_ok=True)
    env = dict(os.environ, HOME=home, SDL_VIDEODRIVER="dummy", SDL_AUDIODRIVER="dummy")
    try:
        r = subprocess.run(["dosbox", "-conf", conf, "-noconsole", "-exit"], env=env, cwd=session_dir,
                           stdin=subprocess.DEVNULL, capture_output=True, timeout=bound or 600)
    except subprocess.TimeoutExpired:
        return "DOSBox stopped unfinished at the session's bound of %d seconds\n" % (bound or 600)
    return r.stdout.decode(errors="replace") + r.stderr.decode(errors="replace")


def dosbox_mount(letter, image, hard_disk):
    return "imgmount %s %s -t %s" % (letter.lower(), image, "hdd" if hard_disk else "floppy")


# FreeDOS: the boot floppy is A:, the programs and the outputs live on it;
# hard disks take C:, D:, ... in the order of their IDE places (one partition
# each), a full case's floppy is B:. QEMU has four IDE places, so a session
# with more full cases than places left takes several boots, each of which
# first repeats the session's earlier `before` commands.
# FreeCOM has the status as %ERRORLEVEL%, and a batch of 256 lines per case
# would cost it a second.
FREEDOS_LANE = {"programs": "A", "output": "A", "status": "echo %%ERRORLEVEL%%>%s:\\%03d.RC", "end": ["A:\\OFF.COM"],
                "keys": True, "pipes": True}
IDE_PLACES = 4
# mov al,0 / out F4h,al / ret: QEMU's isa-debug-exit device ends QEMU with
# status 2 * 0 + 1.
POWER_OFF = bytes([0xB0, 0x00, 0xE6, 0xF4, 0xC3])
# A boot runs while it shows work: it ends when it has changed neither the
# screen nor any of its drives (a read or a write) for FREEDOS_STALL_SECONDS,
# as a hang does (a prompt that waits for a key, a loop), while a scan of
# thousands of files reads all along, however slowly a busy machine runs it.
# The detection of a full table in place, which reads nothing, takes well
# under a minute. The session's boots together end by FREEDOS_SESSION_SECONDS
# whatever they show, before ctest's bound (tests.cmake), which leaves no
# screen.
FREEDOS_STALL_SECONDS = 300
FREEDOS_SESSION_SECONDS = 3000
# Ctrl-C is pressed this long after a `break` case's marker shows: the
# program has started by then, and its run takes far longer.
BREAK_DELAY = 2.0


def break_marker(n):
    return "BREAK %03d" % n


class Monitor:
    """QEMU's human monitor on a Unix socket."""

    def __init__(self, path):
        self.socket = socket.socket(socket.AF_UNIX)
        for _ in range(100):
            try:
                self.socket.connect(path)
                break
            except (FileNotFoundError, ConnectionRefusedError):
                time.sleep(0.1)
        self.reply()

    def reply(self):
        data = b""
        while not data.endswith(b"(qemu) "):
            chunk = self.socket.recv(65536)
            if not chunk:
                break
            data += chunk
        return data.decode(errors="replace")

    def command(self, text):
        self.socket.sendall(text.encode() + b"\n")
        return self.reply()

    def screen(self):
        """The text of the 80 x 25 text-mode screen."""
        words = re.findall(r"0x([0-9a-f]{4})\b", self.command("xp /2000hx 0xb8000").split("\n", 1)[-1])
        return "".join(chr(int(w, 16) & 0xFF) for w in words)

    def drive_operations(self):
        """The reads and writes of every drive so far, as QEMU counts them."""
        return re.findall(r"\b(?:rd|wr)_operations=(\d+)", self.command("info blockstats"))


def run_qemu(command, log_path, boot, deadline, stall_seconds):
    """Runs QEMU to its end, pressing Ctrl-C in each `break` case; False when
    it showed no work for stall_seconds or reached the deadline (the screen
    is then kept beside the log, as an image and as text)."""
    monitor_path = command[command.index("-monitor") + 1].split(":", 1)[1].split(",")[0]
    pending = [n for n, case in boot if case["kind"] == "break"]
    with open(log_path, "wb") as log:
        process = subprocess.Popen(command, stdin=subprocess.DEVNULL, stdout=log, stderr=subprocess.STDOUT)
        try:
            monitor = Monitor(monitor_path)
            seen, worked, screen = None, time.monotonic(), ""
            while process.poll() is None:
                time.sleep(0.5)
                try:
                    screen = monitor.screen()
                    now = (screen, monitor.drive_operations())
                except OSError:  # QEMU has just ended
                    continue
                if now != seen:
                    seen, worked = now, time.monotonic()
                if pending and break_marker(pending[0]) in screen:
                    time.sleep(BREAK_DELAY)
                    monitor.command("sendkey ctrl-c")
                    pending.pop(0)
                if time.monotonic() - worked > stall_seconds or time.monotonic() > deadline:
                    break
            if process.poll() is None:
                monitor.command("screendump %s.screen.ppm" % log_path)
                write_text(log_path + ".screen.txt",
                           "".join(screen[i:i + 80].rstrip() + "\n" for i in range(0, len(screen), 80)))
                return False
            return True
        finally:
            if process.poll() is None:
                process.kill()
            process.wait()


def find_boot():
    """The FreeDOS boot floppy, or None."""
    path = os.environ.get("FREEDOS_BOOT_IMAGE") or os.path.join(os.path.dirname(ROOT), "shared", "freedos",
                                                                  "FDBOOT.IMG")
    return path if os.path.isfile(path) else None


def no_boot_line():
    return ("FreeDOS lane not run: no boot floppy (set FREEDOS_BOOT_IMAGE to a FreeDOS boot floppy image, "
            "or put FDBOOT.IMG in %s; see README.md, On DOS); to run the lane alone: "
            "FREEDOS_BOOT_IMAGE=/path/to/FDBOOT.IMG make test TESTS=freedos"
            % os.path.join(os.path.dirname(ROOT), "shared", "freedos"))


def run_freedos(session_dir, build, cases, disks, full_images, stall_seconds=FREEDOS_STALL_SECONDS, bound=None):
    """One or more FreeDOS boots that run every case, within bound seconds
    when the session has one."""
    session_seconds = bound or FREEDOS_SESSION_SECONDS
    deadline = time.monotonic() + session_seconds
    boot_image = find_boot()
    order = sorted(disks)  # C: first
    for letter in order:
        if not disks[letter][1]:
            raise TableError("%s: on FreeDOS a drive %s: must be a hard disk (`mbr`)" % (disks[letter][0], letter))
    log = []
    boots = split_boots(cases, full_images, len(order))
    replay = []
    for number, boot in enumerate(boots, 1):
        floppy = os.path.join(session_dir, "boot-%d.img" % number)
        shutil.copyfile(boot_image, floppy)
        os.chmod(floppy, 0o644)
        drives = ["-drive", "file=%s,format=raw,if=floppy,index=0" % floppy]
        for place, letter in enumerate(order):
            drives += ["-drive", "file=%s,format=raw,if=ide,index=%d" % (disks[letter][0], place)]
        full_letters, place = {}, len(order)
        for n, case in boot:
            if case["kind"] != "full":
                continue
            image, hard_disk = full_images[n]
            if hard_disk:
                full_letters[n] = chr(ord("C") + place)
                drives += ["-drive", "file=%s,format=raw,if=ide,index=%d" % (image, place)]
                place += 1
            else:
                full_letters[n] = "B"
                drives += ["-drive", "file=%s,format=raw,if=floppy,index=1" % image]
        staging = os.path.join(session_dir, "boot-%d" % number)
        program_folder(build, staging)
        write_text(os.path.join(staging, "AUTOEXEC.BAT"), dos_batch(boot, FREEDOS_LANE, full_letters, replay))
        with open(os.path.join(staging, "OFF.COM"), "wb") as f:
            f.write(POWER_OFF)
        env = dict(os.environ, MTOOLS_SKIP_CHECK="1")
        subprocess.run(["mcopy", "-o", "-i", floppy] + [os.path.join(staging, name) for name in sorted(os.listdir(staging))]
                       + ["::/"], env=env, check=True, capture_output=True)
        monitor = os.path.join(session_dir, "monitor-%d" % number)
        command = ["qemu-system-i386", "-accel", "tcg", "-cpu", "486", "-m", "16", "-display", "none",
                   "-nic", "none", "-boot", "a", "-device", "isa-debug-exit,iobase=0xf4,iosize=0x04",
                   "-monitor", "unix:%s,server,nowait" % monitor] + drives
        qemu_log = os.path.join(session_dir, "qemu-%d.log" % number)
        if run_qemu(command, qemu_log, boot, deadline, stall_seconds):
            log.append("boot %d: QEMU ended; its output is in %s" % (number, qemu_log))
        else:
            log.append("boot %d: FreeDOS stopped unfinished, after %d seconds without work or at the session's "
                       "bound of %d seconds; the screen is %s.screen.ppm and .screen.txt"
                       % (number, stall_seconds, session_seconds, qemu_log))
        # What the batch wrote on the floppy joins the other outputs.
        subprocess.run(["mcopy", "-n", "-o", "-i", floppy, "::/*.*", os.path.join(session_dir, "out")],
                       env=env, capture_output=True)
        replay += [case for n, case in boot if case["kind"] == "before" or case.get("substitute")]
    return "\n".join(log) + "\n"


def split_boots(cases, full_images, disks):
    """The session's cases split into boots, lists of (number, case): a boot
    has the floppy place B: and the IDE places that the session's disks leave
    for full cases."""
    boots, current, floppy, places = [], [], False, IDE_PLACES - disks
    for n, case in enumerate(cases, 1):
        if case["kind"] == "full":
            hard_disk = full_images[n][1]
            if (places == 0) if hard_disk else floppy:
                boots.append(current)
                current, floppy, places = [], False, IDE_PLACES - disks
            if hard_disk:
                places -= 1
            else:
                floppy = True
        current.append((n, case))
    boots.append(current)
    return boots


def run_host(build, case, drives, heap=None):
    binary = os.path.join(build, PROGRAMS[case["program"]][1])
    env = dict(os.environ, DOS_DRIVES=";".join("%s=%s" % (k, v) for k, v in drives.items()))
    env.pop("DOS_HEAP_BYTES", None)
    if case["kind"] in ("check", "pipe"):
        # TWINSEEK's report, then TWINCHECK on it: named, or on standard input.
        seek = subprocess.run([os.path.join(build, PROGRAMS["twinseek"][1])] + case["arguments"].split(), env=env,
                              stdin=subprocess.DEVNULL, capture_output=True, start_new_session=True, timeout=600)
        report = os.path.join(os.path.dirname(drives[sorted(drives)[0]]), "host-%s.log" % case["where"].split(":")[-1])
        with open(report, "wb") as f:
            f.write(seek.stdout)
        named = case["kind"] == "check"
        r = subprocess.run([binary] + ([report] if named else []), env=env, input=b"" if named else seek.stdout,
                           capture_output=True, start_new_session=True, timeout=600)
        return r.stdout, r.returncode
    if heap is not None:
        env["DOS_HEAP_BYTES"] = str(heap)
    if case.get("console"):
        # Standard input the terminal, as the console is the DOS program's;
        # a program that waits on it is ended after a bound.
        out = os.path.join(os.path.dirname(drives[sorted(drives)[0]]), "host-%s.out" % case["where"].split(":")[-1])
        _, status = run_on_pty(["/usr/bin/timeout", "--foreground", "-k", "5", "30", binary] + case["arguments"].split(),
                               output=out, env=env)
        return read(out), status
    # A session of its own: no controlling terminal for the cursor controls.
    r = subprocess.run([binary] + case["arguments"].split(), env=env, stdin=subprocess.DEVNULL,
                       capture_output=True, start_new_session=True, timeout=600)
    return r.stdout, r.returncode


def read(path):
    try:
        with open(path, "rb") as f:
            return f.read()
    except FileNotFoundError:
        return None


def find_output(out_dir, name):
    """DOSBox may write a folder drive's new files in either case."""
    for candidate in (name, name.lower()):
        data = read(os.path.join(out_dir, candidate))
        if data is not None:
            return data
    return None


def masked(output):
    return CLOSING.sub(CLOSING_MASK, output) if output is not None else None


def first_difference(a, b):
    la, lb = a.split(b"\n"), b.split(b"\n")
    for i in range(max(len(la), len(lb))):
        x = la[i] if i < len(la) else b"(end)"
        y = lb[i] if i < len(lb) else b"(end)"
        if x != y:
            return "line %d: DOS %r, host %r" % (i + 1, x[:120], y[:120])
    return "same lines"


def volume_copy(image, into):
    """The FAT volume of an image as a file of its own, for fsck.fat."""
    offset = partition_offset(image)
    with open(image, "rb") as f:
        f.seek(offset)
        data = f.read()
    with open(into, "wb") as f:
        f.write(data)
    return into


def mtools_read(image, path):
    offset = partition_offset(image)
    env = dict(os.environ, MTOOLS_SKIP_CHECK="1")
    r = subprocess.run(["mtype", "-i", "%s@@%d" % (image, offset), "::" + path], env=env, capture_output=True)
    return r.stdout if r.returncode == 0 else None


def fill(image, leave, scratch):
    """Fills the volume with one file so that `leave` bytes stay free."""
    free = free_bytes(image)
    if free is None or free < leave:
        raise TableError("%s has %s bytes free, fewer than %d" % (image, free, leave))
    with open(scratch, "wb") as f:
        f.truncate(free - leave)
    env = dict(os.environ, MTOOLS_SKIP_CHECK="1")
    subprocess.run(["mcopy", "-i", "%s@@%d" % (image, partition_offset(image)), scratch, "::FILLER.BIN"],
                   env=env, check=True, capture_output=True)
    os.remove(scratch)
    if free_bytes(image) != leave:
        raise TableError("%s: %s bytes free after filling, not %d" % (image, free_bytes(image), leave))


def free_bytes(image):
    offset = partition_offset(image)
    env = dict(os.environ, MTOOLS_SKIP_CHECK="1")
    r = subprocess.run(["mdir", "-i", "%s@@%d" % (image, offset), "::"], env=env, capture_output=True, text=True)
    m = re.search(r"([0-9 ]+) bytes free", r.stdout)
    return int(m.group(1).replace(" ", "")) if m else None


def fsck_problems(volume, written, lane):
    """What fsck.fat -n finds wrong with the volume. DOSBox 0.74 itself, in the
    write that finds the disk full, counts one byte more in the file's size
    than it gave clusters to; that one report, for exactly the bytes written,
    is DOSBox's and is passed over in its lane. FreeDOS leaves nothing to
    report."""
    r = subprocess.run(["fsck.fat", "-n", volume], capture_output=True, text=True)
    if r.returncode == 0:
        return []
    text = r.stdout + r.stderr
    if lane != "dosbox":
        return ["fsck.fat -n: " + text.strip().replace("\n", " / ")[:400]]
    overshoot = ("/OUT.TXT\n  File size is %d bytes, cluster chain length is %d bytes.\n"
                 "  Truncating file to %d bytes.\n" % (written + 1, written, written))
    if written > 0 and overshoot in text:
        rest = text.replace(overshoot, "").replace(volume + ":", "")
        if not re.search(r"^(  |/)", rest, re.M) and "Leaving filesystem unchanged." in rest:
            return []
    return ["fsck.fat -n: " + text.strip().replace("\n", " / ")[:400]]


def check_alone(n, case, out_dir):
    """A test helper's run: its exit status, and its output against a pattern
    in which \\r and \\n stand for CR and LF."""
    problems = []
    output = find_output(out_dir, "%03d.OUT" % n)
    rc_text = find_output(out_dir, "%03d.RC" % n)
    status = int(rc_text.strip()) if rc_text and rc_text.strip().isdigit() else None
    if status != case["status"]:
        problems.append("exit status %s, expected %d" % (status, case["status"]))
    if output is None or not re.fullmatch(case["pattern"].encode(), output):
        problems.append("output %r does not match %s" % (output, case["pattern"]))
    return "%s %s" % (case["where"], case["command"]), problems


# Each drive's image as the session began, for what a removal left.
ORIGINALS = {}


def image_files(image):
    """Every file of an image, path (upper case, '/') -> bytes."""
    offset = partition_offset(image)
    env = dict(os.environ, MTOOLS_SKIP_CHECK="1")
    listing = subprocess.run(["mdir", "-/", "-b", "-a", "-i", "%s@@%d" % (image, offset), "::"], env=env,
                             capture_output=True).stdout.decode("latin-1")
    return {line[3:]: mtools_read(image, line[2:]) for line in listing.split("\n")
            if line.startswith("::/") and not line.endswith("/")}


def flagged_files(image):
    """The files of an image marked read-only."""
    offset = partition_offset(image)
    env = dict(os.environ, MTOOLS_SKIP_CHECK="1")
    listing = subprocess.run(["mattrib", "-/", "-i", "%s@@%d" % (image, offset), "::"], env=env,
                             capture_output=True).stdout.decode("latin-1")
    return {line.split("::/", 1)[1] for line in listing.split("\n")
            if "::/" in line and "R" in line.split("::/", 1)[0]}


def check_removal(n, case, session_dir, drives, build, lane):
    """The script: DOS text, no line past 127 characters; run, it left every
    file of the drives but the ones it was to remove, and the changed copy
    kept; the volumes clean."""
    out_dir = os.path.join(session_dir, "out")
    label = "%s remove %s" % (case["where"], case["arguments"])
    problems = []
    script = find_output(out_dir, "%03d.BAT" % n) or b""
    lines = script.split(b"\r\n")
    if not script.startswith(b"@ECHO OFF\r\n") or lines[-1] != b"" or b"\n" in b"".join(lines):
        problems.append("the script is no DOS batch file of CR LF lines: %r" % script[:200])
    long = [l for l in lines if len(l) > 127]
    if long:
        problems.append("%d lines of the script pass 127 characters: %r" % (len(long), long[0][:140]))
    removed = {(p[0].upper(), p[3:].replace("\\", "/").upper()) for p in case["removed"]}
    changed = {(p[0].upper(), p[3:].replace("\\", "/").upper()) for p in case["changed"]}
    want = 1 if case["changed"] else 0
    if lane == "dosbox":
        # DOSBox's own ATTRIB, which comes before any in the PATH, does
        # nothing, and its DEL takes hidden and system files but no
        # read-only one: a read-only copy stays, and is told.
        flagged = {(l, p) for l, p in removed if p in flagged_files(ORIGINALS[l])}
        removed -= flagged
        want = 1 if flagged else want
    rc_text = find_output(out_dir, "%03d.RC" % n)
    status = int(rc_text.strip()) if rc_text and rc_text.strip().isdigit() else None
    if status != want:
        problems.append("the script ended with errorlevel %s, not %d: %r"
                        % (status, want, (find_output(out_dir, "%03d.OUT" % n) or b"")[:400]))
    for letter, image in drives.items():
        letter = letter.upper()
        if letter not in ORIGINALS:
            continue  # a directory of another drive, whose files are that drive's
        before = image_files(ORIGINALS[letter])
        after = image_files(image)
        for path, data in before.items():
            if (letter, path) in removed:
                if path in after:
                    problems.append("%s:\\%s was not removed" % (letter, path))
            elif path not in after:
                problems.append("%s:\\%s was removed" % (letter, path))
            elif (letter, path) not in changed and after[path] != data:
                problems.append("%s:\\%s was changed" % (letter, path))
        problems += fsck_problems(volume_copy(image, image + ".volume"), 0, "freedos")
    return label, problems


def check_case(n, case, session_dir, drives, build, full_images, lane):
    out_dir = os.path.join(session_dir, "out")
    if case["kind"] == "alone":
        return check_alone(n, case, out_dir)
    if case["kind"] == "remove":
        return check_removal(n, case, session_dir, drives, build, lane)
    label = "%s %s %s" % (case["where"], case["program"], case["arguments"])
    if case["kind"] == "break" and lane == "dosbox":
        return label + " (Ctrl-C: not in the DOSBox lane, where no key can be pressed)", None
    if case["kind"] == "pipe" and lane == "dosbox":
        return label + " (a pipe: not in the DOSBox lane, whose shell has none)", None
    problems = []
    dos_out = find_output(out_dir, "%03d.OUT" % n)
    heap = None
    if case.get("heap"):
        # The host is given the heap that the DOS program found free.
        m = re.search(rb"STACK AVAILABLE: ([0-9]+),", dos_out or b"")
        heap = int(m.group(1)) if m else None
        if (heap is not None) != (case["heap"] == "short"):
            problems.append("the DOS program found %s memory" % ("too little" if heap is not None else "enough"))
    host_out, host_rc = run_host(build, case, drives, heap)
    rc_text = find_output(out_dir, "%03d.RC" % n)
    dos_rc = int(rc_text.strip()) if rc_text and rc_text.strip().isdigit() else None
    if case["kind"] == "full":
        image = full_images[n][0]
        free = free_bytes(image)
        if free is None or len(host_out) <= free:
            problems.append("the image is not full enough: %s bytes free for %d bytes of output" % (free, len(host_out)))
        if dos_rc != 101:
            problems.append("exit status %s, not 101, for a write to a full disk" % dos_rc)
        written = mtools_read(image, "/OUT.TXT")
        if written is None or not host_out.startswith(written) or len(written) != case["free"]:
            problems.append("the file on the full disk holds %s bytes, not the first %d of the output"
                            % (None if written is None else len(written), case["free"]))
        problems += fsck_problems(volume_copy(image, image + ".volume"), case["free"], lane)
        return label, problems
    if case["kind"] == "break":
        if dos_rc != 255:
            problems.append("exit status %s, not 255, after Ctrl-C" % dos_rc)
        if dos_out is None or not host_out.startswith(dos_out) or dos_out == host_out:
            problems.append("the output is not a part of the host's: %r" % (dos_out or b"")[-120:])
        return label, problems
    if dos_out is None:
        problems.append("no DOS output")
    elif masked(dos_out) != masked(host_out):
        problems.append("output differs from the host's: " + first_difference(masked(dos_out), masked(host_out)))
    if dos_rc != host_rc:
        problems.append("exit status DOS %s, host %s" % (dos_rc, host_rc))
    if case["cursor"] is not None:
        before = (find_output(out_dir, "%03d.PRE" % n) or b"").strip().decode()
        after = (find_output(out_dir, "%03d.CUR" % n) or b"").strip().decode()
        want = before if case["cursor"] == ["same"] else " ".join(case["cursor"])
        if not re.fullmatch(r"\d+ \d+", after) or after != want:
            problems.append("cursor %r after the run (was %r), expected %r" % (after, before, want))
    return label, problems


def main():
    global MKIMAGE
    parser = argparse.ArgumentParser()
    parser.add_argument("--lane", choices=("dosbox", "freedos"), default="dosbox")
    parser.add_argument("--find-boot", action="store_true", help="only look for the FreeDOS boot floppy")
    parser.add_argument("--build")
    parser.add_argument("--work")
    parser.add_argument("--table", default=os.path.join(HERE, "cases.txt"))
    parser.add_argument("--mkimage", help="the image maker, if not tests/images/mkimage.py")
    parser.add_argument("--stall-seconds", type=float, default=FREEDOS_STALL_SECONDS,
                        help="end a FreeDOS boot that shows no work for this long")
    parser.add_argument("session", nargs="?")
    args = parser.parse_args()
    if args.find_boot or args.lane == "freedos":
        if find_boot() is None:
            print(no_boot_line())
            return 1 if os.environ.get("CI") else 77
        if args.find_boot:
            return 0
    if not (args.build and args.work and args.session):
        parser.error("--build, --work and a session are needed")
    if args.mkimage:
        MKIMAGE = os.path.abspath(args.mkimage)
    build, work = os.path.abspath(args.build), os.path.abspath(args.work)

    images, sessions = read_table(args.table)
    if args.session not in sessions:
        raise TableError("no session " + args.session)
    session = sessions[args.session]
    cases = session["cases"]
    if args.lane not in session["lanes"]:
        print("skip session %s: the %s lane cannot show what it checks" % (args.session, args.lane))
        return 77

    session_dir = os.path.join(work, "%s-%s" % (args.lane, args.session))
    shutil.rmtree(session_dir, ignore_errors=True)
    os.makedirs(os.path.join(session_dir, "out"))
    drives, disks = {}, {}
    for letter, name in session["drives"].items():
        if SUBSTITUTE.fullmatch(name):
            continue
        # A copy per session, so sessions that run at once never share one.
        image = os.path.join(session_dir, "%s.img" % letter)
        ORIGINALS[letter.upper()] = build_image(name, images[name], work)
        shutil.copyfile(ORIGINALS[letter.upper()], image)
        drives[letter] = image
        disks[letter.upper()] = (image, is_hard_disk(images[name][0]))
    images_of = {letter.upper(): image for letter, image in drives.items()}
    for letter, name in session["drives"].items():
        if SUBSTITUTE.fullmatch(name):
            drives[letter] = images_of[name[0].upper()] + ":" + name[2:]
    full_images = {}
    for n, case in enumerate(cases, 1):
        if case["kind"] == "full":
            # A fresh copy per case: after a short write DOSBox may spoil an image.
            image = os.path.join(session_dir, "full-%03d.img" % n)
            shutil.copyfile(build_image(case["image"], images[case["image"]], work), image)
            fill(image, case["free"], image + ".filler")
            full_images[n] = (image, is_hard_disk(images[case["image"]][0]))

    if args.lane == "freedos":
        log = run_freedos(session_dir, build, cases, disks, full_images, args.stall_seconds, session["bound"])
    else:
        log = run_dosbox(session_dir, build, cases, disks, full_images, session["bound"])
    with open(os.path.join(session_dir, "%s.log" % args.lane), "w") as f:
        f.write(log)

    failed, checked = 0, 0
    for n, case in enumerate(cases, 1):
        if case["kind"] == "before":
            continue
        checked += 1
        label, problems = check_case(n, case, session_dir, drives, build, full_images, args.lane)
        if problems is None:
            checked -= 1
            print("skip %s" % label)
        elif problems:
            failed += 1
            print("FAIL %s" % label)
            for p in problems:
                print("     " + p)
        else:
            print("ok   %s" % label)
    print("%d of %d cases of session %s passed" % (checked - failed, checked, args.session))
    if failed:
        print("%s log and outputs: %s" % ("FreeDOS" if args.lane == "freedos" else "DOSBox", session_dir))
    return 1 if failed else 0


if __name__ == "__main__":
    try:
        sys.exit(main())
    except TableError as e:
        print("run_dos.py: %s" % e, file=sys.stderr)
        sys.exit(2)
