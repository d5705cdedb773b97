#!/usr/bin/env python3
"""Runs every case of cases.txt with the given BLINKUP binary, each without a
controlling terminal, and checks its standard output byte for byte, an empty
standard error and exit status 0.

With --registers the binary is the one linked with the recording video
service (record_video.cpp), which writes one line per call on standard error;
then each call is checked against the case's "= cursor TOP BOTTOM" line.

Usage: run_cases.py BINARY CASES [--registers] --credit TEXT --author TEXT
       --affiliation TEXT --email TEXT --web TEXT
"""
import argparse
import re
import subprocess
import sys

LINE_CHARACTERS = {"─": b"\xc4", "┘": b"\xd9", "│": b"\xb3"}


def encode(text, settings):
    out = b""
    for name, value in settings.items():
        text = text.replace("<%s>" % name, "\0%s\0" % name)
    for i, piece in enumerate(text.split("\0")):
        if i % 2:
            out += settings[piece].encode("utf-8")
            continue
        piece = piece.replace("<BEL>", "\a")
        for c in piece:
            out += LINE_CHARACTERS[c] if c in LINE_CHARACTERS else c.encode("ascii")
    return out


def expand_arguments(line):
    words = []
    for word in re.split(r"(<\d+ times \S+>)", line):
        m = re.fullmatch(r"<(\d+) times (\S+)>", word)
        words += [m.group(2)] * int(m.group(1)) if m else word.split()
    return words


def load(path, settings):
    """Gives the cases as (text of the command line, arguments, expected bytes, cursor or None)."""
    blocks, cases, current = {}, [], None
    section = None
    for number, raw in enumerate(open(path, encoding="utf-8").read().split("\n"), 1):
        if raw.startswith("#") or raw == "":
            continue
        m = re.fullmatch(r"\[(\w+)\]", raw)
        if m:
            section = m.group(1)
            if section != "CASES":
                blocks[section] = b""
            continue
        if raw.startswith("$ "):
            words = expand_arguments(raw[2:])
            if section != "CASES" or not words or words[0] != "blinkup":
                sys.exit("%s:%d: a command line belongs in [CASES] and runs blinkup" % (path, number))
            current = [raw[2:], words[1:], b"", None]
            cases.append(current)
            continue
        if raw.startswith("="):
            m = re.fullmatch(r"= cursor (\d+) (\d+)", raw)
            if not m or current is None:
                sys.exit("%s:%d: malformed cursor line" % (path, number))
            current[3] = (int(m.group(1)), int(m.group(2)))
            continue
        m = re.fullmatch(r"<(\w+)>", raw)
        if m and m.group(1) in blocks:
            piece = blocks[m.group(1)]
        elif raw.startswith("|"):
            text = raw[1:]
            end = b"\r\n"
            if text.endswith("<no line end>"):
                text, end = text[: -len("<no line end>")], b""
            piece = encode(text, settings) + end
        else:
            sys.exit("%s:%d: cannot read %r" % (path, number, raw))
        if section == "CASES":
            if current is None:
                sys.exit("%s:%d: output before any command line" % (path, number))
            current[2] += piece
        else:
            blocks[section] += piece
    return cases


RECORD = re.compile(
    r"VideoInterrupt ax=(\w{4}) bx=(\w{4}) cx=(\w{4}) dx=(\w{4}) bp=(\w{4}) "
    r"si=(\w{4}) di=(\w{4}) ds=(\w{4}) es=(\w{4}) flags=(\w{4})"
)


def check_registers(stderr, cursor):
    """Gives a list of faults in the recorded calls."""
    lines = stderr.decode("latin-1").splitlines()
    calls = [RECORD.fullmatch(line) for line in lines]
    if not all(calls):
        return ["standard error holds more than calls: %r" % stderr]
    if cursor is None:
        return ["the video service was called: %s" % lines] if calls else []
    if len(calls) != 1:
        return ["expected one call, got %d: %s" % (len(calls), lines)]
    got = [int(v, 16) for v in calls[0].groups()]
    want = [0x0100, 0, cursor[0] << 8 | cursor[1]] + [0] * 7
    return [] if got == want else ["expected %s, got %s" % ([hex(v) for v in want], lines[0])]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("binary")
    parser.add_argument("cases")
    parser.add_argument("--registers", action="store_true")
    for name in ("credit", "author", "affiliation", "email", "web"):
        parser.add_argument("--" + name, required=True)
    a = parser.parse_args()
    contact = "Internet email address: " + a.email + "  World Wide Web: " + a.web
    settings = {"CREDIT": a.credit, "AUTHOR": a.author, "AFFILIATION": a.affiliation, "CONTACT": contact}

    cases = load(a.cases, settings)
    failures = 0
    for shown, args, expected, cursor in cases:
        # A session of its own: no controlling terminal, so the real video
        # service never touches the terminal that runs the tests.
        run = subprocess.run([a.binary] + args, stdin=subprocess.DEVNULL, capture_output=True,
                             start_new_session=True)
        faults = []
        if run.returncode != 0:
            faults.append("exit status %d" % run.returncode)
        if run.stdout != expected:
            faults.append("standard output differs\n  expected %r\n  got      %r" % (expected, run.stdout))
        if a.registers:
            faults += check_registers(run.stderr, cursor)
        elif run.stderr:
            faults.append("standard error: %r" % run.stderr)
        if faults:
            failures += 1
            print("FAIL: %s\n  %s" % (shown, "\n  ".join(faults)))
    print("%d cases, %d failed" % (len(cases), failures))
    return 1 if failures or not cases else 0


if __name__ == "__main__":
    sys.exit(main())
