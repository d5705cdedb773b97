#!/usr/bin/env python3
"""The report lists several runs per walk when memory is left over after the
two tables; these tests check that it writes what one walk per run writes.

    batches.py --binary BIN --probe PROBE --work DIR TEST

BIN is the finder, PROBE the finder linked with probe.cpp (PROBE_SPARE caps
the memory left after the tables, PROBE_LOG counts the walks and the heap
blocks taken, PROBE_CHANGE changes a drive between the scan and the report).
Every output is compared, closing line aside, with the probe's at
PROBE_SPARE=0, where the detection compares in place and the report walks
once per run, and with the finder's at DOS_HEAP_BYTES=105721, the least that
passes the memory test (8193 bytes left).

TEST is one of:
  worst    8000 files in 4000 runs, image and folder, by stamp and size
  ends     the 4001-run ends, with the same dots before them
  two      two drives, a run's files on the first drive before the second's
  bigrun   a run of 400 files with long names, more than the batch memory
  random   seeded random trees, one and two drives, both modes
  walks    the worst case's report takes at most two walks, not 4000
  change   files added, removed, restamped or moved after the scan end the
           report normally
  searches each directory searched once per walk where memory holds its
           subdirectories' names, twice where it does not, the same bytes
  thresholds  at the budgets where the memory's use changes, found by the
           probe, and a byte either side: the same bytes
"""
import argparse
import os
import random
import re
import shutil
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(os.path.dirname(HERE), "common"))
import case_table  # noqa: E402  (the images, folders and the closing pattern)

CLOSING = re.compile(case_table.CLOSING + rb"\r\n\Z")
WORK = None


class Failure(Exception):
    pass


def image(description):
    """A FAT image of a description, built once in WORK."""
    return case_table.description_image(description, WORK)


def folder(description):
    return case_table.description_folder(description, WORK)


def run(binary, drives, args, **settings):
    env = {k: v for k, v in os.environ.items() if not k.startswith(("DOS_", "PROBE_"))}
    env.update(TZ="UTC", DOS_DRIVES=";".join("%s=%s" % (chr(ord("C") + i), d) for i, d in enumerate(drives)))
    env.update({k: str(v) for k, v in settings.items()})
    r = subprocess.run([binary] + args, env=env, capture_output=True, timeout=600)
    if r.returncode != 0 or r.stderr:
        raise Failure("%s %s %s %s: status %d, %s" % (binary, drives, args, " ".join(
            "%s=%s" % kv for kv in sorted(settings.items())), r.returncode, r.stderr.decode()))
    return r.stdout


def body(output, what):
    """The output without its closing line, which must be there unless the
    output ends at the 4001st run."""
    if output.endswith(b"OUT OF MEMORY, OVER 4000 OCCURRENCES\r\n"):
        return output
    m = CLOSING.search(output)
    if not m:
        raise Failure(what + ": no closing line at the end")
    return output[:m.start()]


def difference(want, got):
    at = next((i for i in range(min(len(got), len(want))) if got[i] != want[i]), min(len(got), len(want)))
    return " at byte %d:\n  want %r\n  got  %r" % (at, want[max(0, at - 80):at + 80], got[max(0, at - 80):at + 80])


def probe_counts(probe, drives, args, **settings):
    """The output and the probe's counts: searches, walks, second searches."""
    # One log per test: the tests share WORK and run side by side.
    log = os.path.join(WORK, "probe-%d.log" % os.getpid())
    out = run(probe, drives, args, PROBE_LOG=log, **settings)
    with open(log) as f:
        words = f.read().split()
    return out, int(words[1]), int(words[3]), int(words[5])


def walks_of(probe, drives, args, **settings):
    out, _, walks, _ = probe_counts(probe, drives, args, **settings)
    return out, walks


def same_at_every_budget(a, drives, args, what, spares=()):
    """The finder at its default heap, the finder at the least heap that passes
    the memory test, and the probe with no memory to spare: the same bytes;
    also the probe with each of spares left after the tables."""
    want = body(run(a.probe, drives, args, PROBE_SPARE=0), what + " with no memory to spare")
    if b"Runtime error" in want:
        raise Failure(what + ": " + want.decode("cp437")[-200:])
    for label, output in [("default heap", run(a.binary, drives, args)),
                          ("DOS_HEAP_BYTES=105721", run(a.binary, drives, args, DOS_HEAP_BYTES=105721)),
                          ("PROBE_SPARE=30000", run(a.probe, drives, args, PROBE_SPARE=30000))] + \
            [("PROBE_SPARE=%d" % n, run(a.probe, drives, args, PROBE_SPARE=n)) for n in spares]:
        got = body(output, what + " at " + label)
        if got != want:
            raise Failure("%s at %s differs from one walk per run%s" % (what, label, difference(want, got)))
    return want


def test_worst(a):
    desc = os.path.join(HERE, "runs4000.disk")
    for drive in (image(desc), folder(desc)):
        for args in ([], ["/s"]):
            out = same_at_every_budget(a, [drive], args, "runs4000 %s %s" % (drive[-4:], args))
            if b"Found %d runs" % (1000 if args else 4000) not in out:
                raise Failure("runs4000: not the runs expected")


def test_ends(a):
    for name, args, dots in (("runs4001.disk", [], 120), ("runs4001size.disk", ["/s"], 120),
                             ("runs4001late.disk", [], 160), ("runs4001late.disk", ["/s"], 160)):
        drive = image(os.path.join(HERE, name))
        # The sort takes a block at the default heap, none with no memory to
        # spare: both ways of the detection reach the end.
        if not log_of(a.probe, [drive], args, None)[1] > log_of(a.probe, [drive], args, 0)[1]:
            raise Failure(name + ": the detection takes no more memory at the default heap than with none to spare")
        out = same_at_every_budget(a, [drive], args, name)
        if not out.endswith(b"\r\n\r\n" + b"." * dots + b"\x07OUT OF MEMORY, OVER 4000 OCCURRENCES\r\n"):
            raise Failure(name + ": not the 4001-run end")


def test_two(a):
    tree, other = image(os.path.join(HERE, "tree.disk")), image(os.path.join(HERE, "other.disk"))
    for drives in ([tree, other], [other, tree]):
        for args in (["c:", "d:"], ["c:", "d:", "/s"], ["d:", "c:"]):
            same_at_every_budget(a, drives, args, "two drives %s" % args)


def bigrun_description(path):
    lines = ["format fat16", "dir A", "dir B"]
    lines += ['file "A/a file with a long name to fill the memory %03d.txt" size=4242' % n for n in range(400)]
    lines += ["file B/PAIR%d.X size=%d" % (n, 100 + n // 2) for n in range(40)]
    lines += ["file B/LATE.X size=4242"]
    write(path, lines)


def test_bigrun(a):
    desc = os.path.join(WORK, "bigrun.disk")
    bigrun_description(desc)
    drive = folder(desc)
    for spare in (0, 2000, 6000, 20000):
        for args in ([], ["/s"]):
            want = body(run(a.probe, [drive], args, PROBE_SPARE=0), "bigrun")
            got = body(run(a.probe, [drive], args, PROBE_SPARE=spare), "bigrun")
            if got != want:
                raise Failure("bigrun at PROBE_SPARE=%d differs" % spare)
    same_at_every_budget(a, [drive], [], "bigrun")


def write(path, lines):
    with open(path, "w") as f:
        f.write("\n".join(lines) + "\n")


def random_description(seed, path, fat):
    """A tree of nested directories, a few hidden or system ones, files of a
    handful of sizes and stamps so that runs form, some flagged; with 8.3
    names on a FAT image, long ones on a folder."""
    rng = random.Random(seed)
    lines = ["# random tree, seed %d" % seed, "format fat16"]
    dirs = [""]
    sizes = [rng.randrange(1, 5000) for _ in range(rng.randrange(3, 40))]
    stamps = ["19%02d-0%d-1%d 1%d:2%d:%d0" % (rng.randrange(81, 99), rng.randrange(1, 9), rng.randrange(0, 9),
                                              rng.randrange(0, 9), rng.randrange(0, 9), 2 * rng.randrange(0, 3))
              for _ in range(rng.randrange(1, 5))]
    for n in range(rng.randrange(50, 400)):
        parent = rng.choice(dirs)
        if rng.random() < 0.12 and len(dirs) < 30:
            name = ("D%d" % n) if fat else "dir %d%s" % (n, "x" * rng.randrange(0, 40))
            attr = rng.choice(["", "", "", "", "h", "s"])
            lines.append('dir "%s%s"%s' % (parent, name, " attr=" + attr if attr else ""))
            dirs.append(parent + name + "/")
            continue
        name = ("F%d.%s" % (n, rng.choice(["TXT", "DAT", "X"]))) if fat else "file %d %s.txt" % (n, "y" * rng.randrange(0, 60))
        attr = "".join(c for c in "rhs" if rng.random() < 0.1)
        lines.append('file "%s%s" size=%d stamp=%s%s' % (parent, name, rng.choice(sizes), rng.choice(stamps),
                                                       " attr=" + attr if attr else ""))
    write(path, lines)


def test_random(a):
    drives = []
    for seed in range(1, 7):
        desc = os.path.join(WORK, "random%d.disk" % seed)
        fat = seed % 2 == 1
        random_description(seed, desc, fat)
        drives.append(image(desc) if fat else folder(desc))
    for n, drive in enumerate(drives):
        for args in ([], ["/s"]):
            same_at_every_budget(a, [drive], args, "random tree %d %s" % (n + 1, args))
    for first, second in ((0, 1), (2, 3), (5, 4)):
        for args in (["c:", "d:"], ["c:", "d:", "/s"]):
            same_at_every_budget(a, [drives[first], drives[second]], args,
                                 "random trees %d and %d %s" % (first + 1, second + 1, args))


def test_walks(a):
    desc = os.path.join(HERE, "runs4000.disk")
    for drive in (image(desc), folder(desc)):
        _, walks = walks_of(a.probe, [drive], [])
        report = walks - 1
        if not 1 <= report <= 2:
            raise Failure("the report of 4000 runs took %d walks" % report)
        _, walks = walks_of(a.probe, [drive], [], PROBE_SPARE=0)
        if walks != 4001:
            raise Failure("with no memory to spare the report took %d walks, not 4000" % (walks - 1))
        print("%s: %d walks of the report" % (os.path.basename(drive), report))


def change_description(path, crowd):
    """The changing tree; crowd empty directories in BIG, which hold no file
    and change no run."""
    lines = ["format fat16", "file AA.TXT size=10", "file AB.TXT size=10", "dir SUB"]
    lines += ["file SUB/F%03d.DAT size=%d" % (n, 20 + n // 2) for n in range(300)]
    lines += ["dir TAIL", "file TAIL/Z1.TXT size=10", "file TAIL/Z2.TXT size=555", "file TAIL/Z3.TXT size=555"]
    if crowd:
        lines += ["dir BIG"] + ["dir BIG/D%04d" % n for n in range(crowd)]
    write(path, lines)


def test_change(a):
    # The tree is changed moments after it is made: a folder drive reads its
    # directories again at each use while they are few, and watches them
    # past some thousand entries, as it does here with the crowd in BIG.
    # A tree that settled before the run is watched too: a file grown or
    # restamped in place changes no directory's own stat.
    for crowd, kind, settle in ((0, "made just now", False), (1100, "a crowd made just now", False),
                                (0, "settled", True)):
        desc = os.path.join(WORK, "change-%d.disk" % crowd)
        change_description(desc, crowd)
        changes_end_normally(a, folder(desc), kind, settle)


def changes_end_normally(a, base, kind, settle):
    stamp = "touch -d '2000-01-01 00:00:00 UTC'"
    # Each change gives what a walk per run lists, the late file with its run
    # and without the file gone (the fourth field) from its run.
    changes = [("an early file removed", "rm %s/AB.TXT", None, b"AB.TXT"),
               ("an early file added", "truncate -s 10 %s/AC.TXT && " + stamp + " %s/AC.TXT", b"AC.TXT"),
               ("a directory removed", "rm -r %s/SUB", None, b"\\SUB\\"),
               ("a late file added", "truncate -s 555 %s/TAIL/Z4.TXT && " + stamp + " %s/TAIL/Z4.TXT", b"Z4.TXT"),
               ("a file grown", "truncate -s 11 %s/SUB/F000.DAT", None, b"F000.DAT"),
               # In step still, with a name longer than any the scan met.
               ("a file renamed longer", "mv %s/TAIL/Z2.TXT '%s/TAIL/Z2 renamed to a longer name.TXT'",
                b"Z2 renamed to a longer name.TXT"),
               # More subdirectories than the scan kept names of: their walk
               # searches again for them.
               ("subdirectories added", "mkdir -p %s/TAIL/N1/N2 %s/TAIL/N3 && truncate -s 555 %s/TAIL/N1/N2/Z5.TXT && "
                + stamp + " %s/TAIL/N1/N2/Z5.TXT", b"N1\\N2\\Z5.TXT"),
               # Same size, another stamp: the walk is no longer in step with the scan.
               ("an early file restamped", "touch -d '2001-02-03 04:05:06 UTC' %s/AA.TXT", None, b"AA.TXT"),
               ("a late file restamped", "touch -d '2001-02-03 04:05:06 UTC' %s/TAIL/Z2.TXT", None, b"Z2.TXT"),
               # Renamed in from outside the drive, or out of it (a watched
               # directory hears of these as moves, not as files made or removed).
               ("a late file moved in", "truncate -s 555 %s.moved && " + stamp + " %s.moved && mv %s.moved %s/TAIL/Z4.TXT",
                b"Z4.TXT"),
               ("an early file moved out", "mv %s/AB.TXT %s.moved", None, b"AB.TXT")]
    def copy(n, spare):
        tree = os.path.join(WORK, "changing-%d-%s" % (n, spare))
        shutil.rmtree(tree, ignore_errors=True)
        if os.path.exists(tree + ".moved"):
            os.remove(tree + ".moved")
        shutil.copytree(base, tree, symlinks=True)
        return tree

    # Settled: every copy made first, then one wait for them all.
    trees = {(n, spare): copy(n, spare) for n in range(len(changes)) for spare in ("", 0)} if settle else {}
    if settle:
        time.sleep(1.2)
    for n, (what, command, listed, *gone) in enumerate(changes):
        what = "%s (%s)" % (what, kind)
        outputs = []
        for spare in ("", 0):
            tree = trees.pop((n, spare)) if settle else copy(n, spare)
            settings = dict(PROBE_CHANGE=command.replace("%s", tree), PROBE_CHANGE_AT=2)
            if spare != "":
                settings["PROBE_SPARE"] = spare
            out = body(run(a.probe, [tree], [], **settings), what)
            if not re.search(rb"\r\nChecked 305 files\. Found \d+ runs of multiples\.\r\n\r\n\Z", out):
                raise Failure(what + ": no summary of the scan's 305 files at the end")
            if listed is not None and listed not in out:
                raise Failure(what + ": the new file is not listed")
            if gone and gone[0] in out:
                raise Failure(what + ": %s is listed still" % gone[0].decode())
            outputs.append(out)
        if outputs[0] != outputs[1]:
            raise Failure(what + ": not what one walk per run lists" + difference(outputs[1], outputs[0]))


def mirror_description(path, count):
    """count runs of two files: the first files in A in run order, the second
    in B in the opposite order and with long names. A batch fills up in B,
    is compacted to its runs before the one that did not fit, and then keeps
    the files of those runs that B holds further on: from the directory whose
    text it kept before the compaction."""
    lines = ["format fat16", "dir A", "dir B"]
    lines += ["file A/F%04d.DAT size=%d" % (n, n) for n in range(1, count + 1)]
    lines += ['file "B/second of a run, with a long name %04d.dat" size=%d' % (n, count + 1 - n)
              for n in range(1, count + 1)]
    write(path, lines)


def log_of(probe, drives, args, spare):
    """The walks and the heap blocks taken, at PROBE_SPARE=spare (None: no cap)."""
    log = os.path.join(WORK, "probe-%d.log" % os.getpid())
    run(probe, drives, args, PROBE_LOG=log, **({} if spare is None else {"PROBE_SPARE": spare}))
    with open(log) as f:
        words = f.read().split()
    os.remove(log)
    counts = dict(zip(words[0::2], map(int, words[1::2])))
    return counts["walks"], counts["reserves"]


def thresholds(a, drives, args):
    """The budgets (PROBE_SPARE) at which what the finder does with the memory
    changes: where the detection's sort or the report's batches first take a
    block, and where the report's walks change, a batch holding a run more or
    less. Found from the program itself: the budgets from 0 to where the walks
    are those of the whole heap, sampled every 32 bytes, and each change
    between two samples narrowed down to the byte."""
    known = {}

    def at(spare):
        if spare not in known:
            known[spare] = log_of(a.probe, drives, args, spare)
        return known[spare]

    fewest = log_of(a.probe, drives, args, None)[0]
    top = 1024
    while at(top)[0] != fewest:
        top *= 2
        if top > 250000:
            raise Failure("the walks at PROBE_SPARE=%d are not those of the whole heap" % top)
    step = 32
    changes = set()

    def narrow(low, high):
        if at(low) == at(high):
            return
        if high - low == 1:
            changes.add(high)
            return
        middle = (low + high) // 2
        narrow(low, middle)
        narrow(middle, high)

    for low in range(0, top, step):
        narrow(low, low + step)
    return sorted(changes), at


def test_thresholds(a):
    """At each threshold the program shows, and a byte below and above it,
    the same bytes as one walk per run."""
    count = 40
    desc = os.path.join(WORK, "mirror.disk")
    mirror_description(desc, count)
    for drive, args in ((image(desc), []), (folder(desc), ["/s"])):
        what = "mirror %s %s" % (drive[-4:], args)
        want = body(run(a.probe, [drive], args, PROBE_SPARE=0), what + " with no memory to spare")
        if want.count(b"\r\n\r\n") != count + 2:
            raise Failure(what + ": not the %d runs expected" % count)
        changes, at = thresholds(a, [drive], args)
        blocks = sorted(set(at(c)[1] for c in changes) | {at(0)[1]})
        walks = [c for c in changes if at(c)[0] != at(c - 1)[0]]
        if len(blocks) < 3 or not walks:
            raise Failure("%s: blocks taken %s and %d changes of the walks: the budgets do not reach "
                          "the sort, a batch and one of more runs" % (what, blocks, len(walks)))
        for c in changes:
            for spare in (c - 1, c, c + 1):
                got = body(run(a.probe, [drive], args, PROBE_SPARE=spare), what)
                if got != want:
                    raise Failure("%s at PROBE_SPARE=%d (%d walks, %d blocks taken; the change at %d) "
                                  "differs from one walk per run%s"
                                  % (what, spare, at(spare)[0], at(spare)[1], c, difference(want, got)))
        print("%s: %d thresholds from PROBE_SPARE=%d to %d, %d of them in the walks"
              % (what, len(changes), changes[0], changes[-1], len(walks)))


def searches_description(path):
    """A directory of 520 subdirectories (a few hidden or system, which the
    walk never enters), one of 4100 files, and a chain twelve deep; runs of
    three across them. Gives the directories the walk enters and, of them,
    those it enters a subdirectory of."""
    lines = ["format fat16 size=32768", "dir W", "dir BIG", "dir DEEP"]
    entered, parents = {"", "W/", "BIG/", "DEEP/"}, {"", "W/", "DEEP/"}
    for n in range(520):
        attr = {7: "h", 300: "s"}.get(n, "")
        lines.append("dir W/D%03d%s" % (n, " attr=" + attr if attr else ""))
        lines.append("file W/D%03d/F.X size=%d" % (n, n % 260 + 1))
        if not attr:
            entered.add("W/D%03d/" % n)
        else:
            lines += ["dir W/D%03d/IN" % n, "file W/D%03d/IN/G.X size=1" % n]
    lines.append("many BIG count=4100 size=1+")
    chain = "DEEP/"
    for n in range(12):
        lines += ["dir %sL%d" % (chain, n), "file %sL%d/H.X size=%d" % (chain, n, 5000 + n // 2)]
        parents.add(chain)
        chain += "L%d/" % n
        entered.add(chain)
    write(path, lines)
    return len(entered), len(parents)


def test_searches(a):
    desc = os.path.join(WORK, "searches.disk")
    entered, parents = searches_description(desc)
    drive = image(desc)
    # Names fill 1500 bytes in W alone; 20 bytes hold the root's and a few
    # levels of the chain, and the levels below fall back.
    for spare, twice_per_walk in ((None, 0), (0, parents), (1500, 1), (20, None)):
        settings = {} if spare is None else {"PROBE_SPARE": spare}
        _, searches, walks, twice = probe_counts(a.probe, [drive], [], **settings)
        what = "searches at %s" % ("the default heap" if spare is None else "PROBE_SPARE=%d" % spare)
        if searches != walks * entered + twice:
            raise Failure("%s: %d searches in %d walks of %d directories with %d second searches"
                          % (what, searches, walks, entered, twice))
        if twice_per_walk is not None and twice != walks * twice_per_walk:
            raise Failure("%s: %d second searches in %d walks, not %d per walk" % (what, twice, walks, twice_per_walk))
        if twice_per_walk is None and not walks < twice < walks * parents:
            raise Failure("%s: %d second searches in %d walks" % (what, twice, walks))
    for d in (drive, folder(desc)):
        for args in ([], ["/s"]):
            same_at_every_budget(a, [d], args, "searches tree %s %s" % (d[-4:], args), spares=(1500, 20, 4000))


TESTS = {"worst": test_worst, "ends": test_ends, "two": test_two, "bigrun": test_bigrun,
         "random": test_random, "walks": test_walks, "change": test_change,
         "searches": test_searches, "thresholds": test_thresholds}


def main():
    global WORK
    ap = argparse.ArgumentParser()
    ap.add_argument("--binary", required=True)
    ap.add_argument("--probe", required=True)
    ap.add_argument("--work", required=True)
    ap.add_argument("test", choices=sorted(TESTS))
    a = ap.parse_args()
    a.binary, a.probe = os.path.abspath(a.binary), os.path.abspath(a.probe)
    WORK = os.path.abspath(a.work)
    os.makedirs(WORK, exist_ok=True)
    try:
        TESTS[a.test](a)
    except (Failure, case_table.CaseError) as e:
        print("FAIL " + str(e))
        return 1
    print("ok   " + a.test)
    return 0


if __name__ == "__main__":
    sys.exit(main())
