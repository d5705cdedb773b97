#!/usr/bin/env python3
"""Ctrl-C at moments of a program's start: of N spawns at each delay after
exec, how many the SIGINT ends by the signal rather than by the program's
handler (exit status 255). The first program is the baseline of the table.

    bench/start_interrupt.py [-n N] PROGRAM...

Each program runs as TWINSEEK would over DOS_DRIVES=C=/usr/share, long
enough that the signal always comes before its end.
"""
import argparse
import os
import signal
import subprocess
import time

DELAYS_MS = (0, 0.25, 0.5, 1, 2)


def killed(program, delay, n):
    """How many of n spawns the signal sent `delay` seconds after exec kills."""
    env = dict(os.environ, DOS_DRIVES="C=/usr/share")
    count = 0
    for _ in range(n):
        # Popen returns once the exec has happened (its error pipe closes).
        child = subprocess.Popen([program], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, env=env)
        if delay:
            time.sleep(delay)
        child.send_signal(signal.SIGINT)
        status = child.wait()
        if status not in (255, -signal.SIGINT):
            raise SystemExit("%s: exit status %d, neither 255 nor the signal" % (program, status))
        count += status == -signal.SIGINT
    return count


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("-n", type=int, default=100)
    ap.add_argument("programs", nargs="+", type=os.path.abspath)
    args = ap.parse_args()
    print("ended by the signal, of %d spawns, at a delay after exec of" % args.n)
    print("%-40s" % "" + "".join("%8s" % ("%g ms" % d) for d in DELAYS_MS))
    for program in args.programs:
        counts = [killed(program, d / 1000, args.n) for d in DELAYS_MS]
        print("%-40s" % program[-40:] + "".join("%8d" % c for c in counts), flush=True)


if __name__ == "__main__":
    main()
