#!/usr/bin/env python3
"""Code page 437 on a terminal. On a pty whose locale is UTF-8 the bytes
80h-FFh of the programs' output must show as their code page 437 characters
and valid UTF-8 (a folder drive's real names) must pass unchanged; in the C
locale, and wherever the output is redirected, every byte stays as written.

Usage: code_page_test.py TWINSEEK BLINKUP PROBE
"""
import os
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
from on_pty import run_on_pty  # noqa: E402

TWINSEEK, BLINKUP, PROBE = sys.argv[1:4]
MKIMAGE = os.path.join(HERE, "..", "images", "mkimage.py")

# Byte forms at the edges of UTF-8, each the name of a file, and what a UTF-8
# terminal shows for it: an overlong form, a surrogate or a code past 10FFFFh
# is no UTF-8, so its bytes are code page 437; the least three- and four-byte
# forms pass unchanged.
FORMS = [
    (b"\xc0\x80", "\u2514\u00c7"),                # └Ç: two-byte overlong forms
    (b"\xc1\xbf", "\u2534\u2510"),                # ┴┐
    (b"\xe0\x80\x80", "\u03b1\u00c7\u00c7"),        # αÇÇ: three-byte overlong, E0 80..9F
    (b"\xe0\x9f\xbf", "\u03b1\u0192\u2510"),        # αƒ┐
    (b"\xe0\xa0\x80", "\u0800"),                  # the least three-byte form
    (b"\xf0\x80\x80\x80", "\u2261\u00c7\u00c7\u00c7"),  # ≡ÇÇÇ: four-byte overlong, F0 80..8F
    (b"\xf0\x8f\xbf\xbf", "\u2261\u00c5\u2510\u2510"),  # ≡Å┐┐
    (b"\xf0\x90\x80\x80", "\U00010000"),             # the least four-byte form
    (b"\xed\xa0\x80", "\u03c6\u00e1\u00c7"),        # φáÇ: a surrogate
    (b"\xf4\x90\x80\x80", "\u2320\u00c9\u00c7\u00c7"),  # ⌠ÉÇÇ: past 10FFFFh
]
# 8.3 names with code page 437 bytes, patched into the image: (as made, as patched).
FAT_NAMES = [
    (b"CAFE    TXT", b"CAF\x90    TXT"),     # CAFÉ.TXT
    (b"NAIVE   TXT", b"NA\x8bVE   TXT"),     # NAïVE.TXT
    (b"LINES   TXT", b"\xb3\xc4\xd9     TXT"),  # │─┘.TXT: B3, C4 D9, D9 . are no UTF-8
    (b"CUT     TXT", b"\xe1\x80X     TXT"),   # ßÇX.TXT: E1 80 begins UTF-8, X ends it
] + [((b"FORM%d" % n).ljust(8) + b"TXT", form.ljust(8) + b"TXT") for n, (form, _) in enumerate(FORMS, 1)]
FAT_DISK = """format fat12
file CAFE.TXT size=100 stamp=1996-10-26 09:05:04
file NAIVE.TXT size=100 stamp=1996-10-26 09:05:04
dir BOX
file BOX/LINES.TXT size=100 stamp=1996-10-26 09:05:04
file BOX/CUT.TXT size=100 stamp=1996-10-26 09:05:04
dir FORMS
""" + "".join("file FORMS/FORM%d.TXT size=100 stamp=1996-10-26 09:05:04\n" % n for n in range(1, len(FORMS) + 1))
# A folder drive's names as the host keeps them: UTF-8, and one that is not.
FOLDER_NAMES = ["Café.txt", "Grüße.txt", "日本語.txt", "\U0001F600.txt"]
LATIN1_NAME = b"\xe9t\xe9.txt"  # ΘtΘ.txt: not UTF-8, so code page 437

# Each run: name, command line, and the byte texts of its output with what a
# UTF-8 terminal shows for them; every other byte must reach it unchanged.
BOX = "\u2500\u2518\u2502"


def runs(image, folder):
    return [
        ("fat", [TWINSEEK], {"DOS_DRIVES": "C=" + image}, [
            (b"CAF\x90.TXT", "CAFÉ.TXT"), (b"NA\x8bVE.TXT", "NAïVE.TXT"),
            (b"\xb3\xc4\xd9.TXT", BOX[2] + BOX[:2] + ".TXT"), (b"\xe1\x80X.TXT", "ßÇX.TXT")] + [
            (b"\\" + form + b".TXT", "\\" + shown + ".TXT") for form, shown in FORMS]),
        ("folder", [TWINSEEK], {"DOS_DRIVES": "C=" + folder}, [(LATIN1_NAME, "ΘtΘ.txt")] + [
            (n.encode(), n) for n in FOLDER_NAMES]),
        ("usage", [BLINKUP, "/X"], {}, [
            (b"6 and 7 \xc4\xd9    \xb3", "6 and 7 " + BOX[:2] + "    " + BOX[2]),
            (b"Help \xc4\xd9", "Help " + BOX[:2])]),
        # One write step longer than the console's 4096-byte buffer, so that
        # the buffer's end cuts a sequence (1 + 2n and 1 + 4n bytes).
        ("long é", [PROBE, "step", "2100", "é".encode()], {}, [(("é" * 2100).encode(), "é" * 2100)]),
        ("long emoji", [PROBE, "step", "1100", "\U0001F600".encode()], {}, [(("\U0001F600" * 1100).encode(), "\U0001F600" * 1100)]),
        ("long ─", [PROBE, "step", "3000", b"\xc4"], {}, [(b"\xc4" * 3000, "\u2500" * 3000)]),
        ("long Ç", [PROBE, "step", "2100", b"\x80X"], {}, [(b"\x80X" * 2100, "ÇX" * 2100)]),
    ]


# Locale settings, and whether they say UTF-8.
LOCALES = [
    ({"LANG": "C.UTF-8"}, True),
    ({"LANG": "C"}, False),
    ({}, False),
    ({"LANG": "en_US.utf8"}, True),
    ({"LANG": "de_DE.UTF-8@euro"}, True),
    ({"LANG": "en_US.ISO-8859-1"}, False),
    ({"LANG": "UTF-8"}, False),
    ({"LC_ALL": "C", "LANG": "C.UTF-8"}, False),
    ({"LC_ALL": "C.UTF-8", "LC_CTYPE": "C", "LANG": "C"}, True),
    ({"LC_CTYPE": "C.UTF-8", "LANG": "C"}, True),
    ({"LC_CTYPE": "POSIX", "LANG": "C.UTF-8"}, False),
    ({"LC_ALL": "", "LC_CTYPE": "", "LANG": "C.UTF-8"}, True),
]


def comparable(out):
    """The output without the closing line, whose times differ between runs."""
    return b"\r\n".join(line for line in out.split(b"\r\n") if b" DATE: " not in line)


def main():
    failures = 0
    with tempfile.TemporaryDirectory() as work:
        desc = os.path.join(work, "names.disk")
        image = os.path.join(work, "names.img")
        with open(desc, "w") as f:
            f.write(FAT_DISK)
        subprocess.run([sys.executable, MKIMAGE, desc, image], check=True, capture_output=True)
        data = open(image, "rb").read()
        for made, patched in FAT_NAMES:
            if data.count(made) != 1:
                sys.exit("names.img does not hold %r once" % made)
            data = data.replace(made, patched)
        open(image, "wb").write(data)
        folder = os.path.join(work, "folder")
        os.mkdir(folder)
        for name in [n.encode() for n in FOLDER_NAMES] + [LATIN1_NAME]:
            path = os.path.join(os.fsencode(folder), name)
            open(path, "wb").write(b"x" * 100)
            os.utime(path, (846320704, 846320704))
        out = os.path.join(work, "out")

        cases = 0
        for name, argv, env, texts in runs(image, folder):
            # The bytes as written, from a file; the pty is still the terminal.
            _, status = run_on_pty(argv, out, dict(env, LANG="C.UTF-8"))
            written = open(out, "rb").read()
            faults = [] if status == 0 else ["redirected: exit status %d" % status]
            faults += ["output lacks %r" % raw for raw, _ in texts if raw not in written]
            shown = written
            for raw, text in texts:
                shown = shown.replace(raw, text.encode() if isinstance(text, str) else text)
            for locale, utf8 in LOCALES if name == "usage" else LOCALES[:2]:
                cases += 1
                got, status = run_on_pty(argv, None, dict(env, **locale))
                want = shown if utf8 else written
                got, want = comparable(got), comparable(want)
                if status != 0 or got != want:
                    at = next((i for i in range(min(len(got), len(want))) if got[i] != want[i]),
                              min(len(got), len(want)))
                    faults.append("%s: exit status %d, from byte %d\n    expected %r\n    got      %r" % (
                        locale, status, at, want[max(0, at - 40):at + 160], got[max(0, at - 40):at + 160]))
            if faults:
                failures += 1
                print("FAIL: %s\n  %s" % (name, "\n  ".join(faults)))
    print("%d cases, %d failed" % (cases, failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
