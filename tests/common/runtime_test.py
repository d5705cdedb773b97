#!/usr/bin/env python3
"""The host runtime through a probe program: argument split, failed writes,
the heap budget, stack overflow and Ctrl-C; and standard output that is slow,
non-blocking or limited, through the probe and the two programs.

    runtime_test.py PROBE TWINSEEK BLINKUP
"""
import fcntl, os, pty, re, select, shutil, signal, subprocess, sys, tempfile, time

probe, twinseek, blinkup = sys.argv[1:4]
failures = 0

def check(name, ok, detail=""):
    global failures
    if not ok:
        failures += 1
        print(f"FAIL {name} {detail}")

def run(args, env=None, stdout=subprocess.PIPE):
    e = dict(os.environ)
    e.update(env or {})
    return subprocess.run([os.fsencode(probe)] + [os.fsencode(a) for a in args], stdout=stdout, stderr=subprocess.PIPE, env=e, timeout=30)

RUNTIME_LINE = re.compile(rb"^Runtime error (\d{3}) at [0-9A-F]{4}:[0-9A-F]{4}\.\r\n$")

# The command line is split DOS-style: at every byte of code 32 or below, no quoting.
r = run([b"args", b"a\tb", b"c\x01d", b"", b"  e  ", b"\x7f\x80\xff", b"x" * 300, b'"q r"'])
check("args", r.stdout == b"[args]\r\n[a]\r\n[b]\r\n[c]\r\n[d]\r\n[e]\r\n[\x7f\x80\xff]\r\n["
      + b"x" * 255 + b"]\r\n[\"q]\r\n[r\"]\r\n", r.stdout[:200])

# A failed write is runtime error 101, reported on standard error.
with open("/dev/full", "wb") as full:
    r = run(["lines", "3"], stdout=full)
check("dev/full status", r.returncode == 101, r.returncode)
check("dev/full line", RUNTIME_LINE.match(r.stderr) and r.stderr.startswith(b"Runtime error 101 "), r.stderr)

# A closed pipe is a failed write too, not a signal.
p = subprocess.Popen([probe, "lines", "100000"], stdout=subprocess.PIPE, stderr=subprocess.PIPE)
p.stdout.read(10)
p.stdout.close()
err = p.stderr.read()
check("closed pipe", p.wait(timeout=30) == 101 and err.startswith(b"Runtime error 101 "), (p.returncode, err))

# Output that is slow, non-blocking or limited: each row is a program that
# writes more than a pipe holds (but BLINKUP, whose usage fits one) and its
# environment.
tree = tempfile.mkdtemp(prefix="runtime-output-")
for pair in range(1000):  # a report of some 90 KB
    for side in "ab":
        path = os.path.join(tree, "d%03d" % (pair % 40), "%s%04d.dat" % (side, pair))
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.truncate(pair + 1)
        os.utime(path, (981173106, 981173106))
OUTPUTS = [
    ("probe", [probe, "lines", "20000"], {}),
    ("twinseek report", [twinseek], {"DOS_DRIVES": "C=" + tree}),
    ("blinkup usage", [blinkup, "x"], {}),
]
CLOSING = re.compile(rb" DATE: [^\r]*   ELAPSED: [0-9:.]+")

def masked(data):
    return CLOSING.sub(b"<closing>", data)

def slow_nonblocking_reader(argv, env):
    """Reads the program's output from a pipe of one page whose writing end is
    non-blocking, slowly: the program meets a full pipe again and again."""
    r, w = os.pipe()
    fcntl.fcntl(w, fcntl.F_SETPIPE_SZ, 4096)
    os.set_blocking(w, False)
    child = subprocess.Popen(argv, stdout=w, stderr=subprocess.PIPE, env=dict(os.environ, **env))
    os.close(w)
    data = b""
    time.sleep(0.05)
    while True:
        chunk = os.read(r, 4096)
        if not chunk:
            break
        data += chunk
        time.sleep(0.001)
    os.close(r)
    return data, child.wait(timeout=60), child.stderr.read()

for name, argv, env in OUTPUTS:
    whole = subprocess.run(argv, capture_output=True, env=dict(os.environ, **env), timeout=60)
    check(name + " plain run", whole.returncode == 0 and whole.stderr == b"", (whole.returncode, whole.stderr))
    data, status, err = slow_nonblocking_reader(argv, env)
    check(name + " to a slow non-blocking reader, %d bytes" % len(whole.stdout),
          (status, err, masked(data)) == (0, b"", masked(whole.stdout)), (status, err, len(data)))
    # ulimit -f counts blocks of 1024 bytes: a write past it fails with
    # EFBIG, and what fitted stays in the file.
    for blocks in (0, 1) if len(whole.stdout) > 1024 else (0,):
        out = os.path.join(tree, "out")
        r = subprocess.run(["bash", "-c", 'ulimit -f %d; exec "$@" >%s' % (blocks, out), "bash"] + argv,
                           capture_output=True, env=dict(os.environ, **env), timeout=60)
        with open(out, "rb") as f:
            kept = f.read()
        check("%s past ulimit -f %d" % (name, blocks), (r.returncode, kept) == (101, whole.stdout[:blocks * 1024])
              and RUNTIME_LINE.match(r.stderr) and r.stderr.startswith(b"Runtime error 101 "),
              (r.returncode, r.stderr, len(kept)))
shutil.rmtree(tree)

# Redirected output is whole and in order once the program ends.
r = run(["lines", "5000"])
check("buffered output", r.returncode == 0 and r.stdout == b"".join(b"line %d\r\n" % i for i in range(1, 5001)))

# The heap: 250,000 bytes, a smaller budget by DOS_HEAP_BYTES, 203 past it.
r = run(["heap", "97528"])
check("heap default", r.stdout == b"free 250000\r\nleft 152472\r\n", r.stdout)
r = run(["heap", "105721"], {"DOS_HEAP_BYTES": "105721"})
check("heap budget", r.returncode == 0 and r.stdout == b"free 105721\r\nleft 0\r\n", r.stdout)
r = run(["heap", "105722"], {"DOS_HEAP_BYTES": "105721"})
check("heap 203", r.returncode == 203 and r.stdout == b"free 105721\r\n"
      and r.stderr.startswith(b"Runtime error 203 ") and RUNTIME_LINE.match(r.stderr), (r.returncode, r.stderr))

# A recursion without end is runtime error 202, not a crash.
r = run(["deep"])
check("stack 202", r.returncode == 202 and r.stderr.startswith(b"Runtime error 202 "), (r.returncode, r.stderr))

# Ctrl-C ends the program at once with status 255; on a terminal each step shows at once.
pid, fd = pty.fork()
if pid == 0:
    os.execv(probe, [probe, "wait"])
seen = b""
deadline = time.time() + 10
while seen.count(b".") < 3 and time.time() < deadline:
    if select.select([fd], [], [], 1)[0]:
        seen += os.read(fd, 100)
check("steps at once on a terminal", seen.count(b".") >= 3, seen)
os.kill(pid, signal.SIGINT)
_, status = os.waitpid(pid, 0)
check("sigint 255", os.WIFEXITED(status) and os.WEXITSTATUS(status) == 255, status)

# Before the handler is in, the dynamic loader loads and relocates the
# libraries: the C library alone (beside the loader itself), not libstdc++,
# libm and libgcc_s, with which a SIGINT 1 ms after exec still finds no
# handler most times. The sanitizers' libraries bring those with them.
for program in (probe, twinseek, blinkup):
    dynamic = subprocess.run(["readelf", "-d", program], capture_output=True, text=True).stdout
    needed = set(re.findall(r"\(NEEDED\)\s+Shared library: \[([^]]+)\]", dynamic))
    if not any(name.startswith("libasan") for name in needed):
        check("%s loads the C library alone" % os.path.basename(program),
              "libc.so.6" in needed and not needed - {"libc.so.6", "ld-linux-x86-64.so.2"}, needed)

# Ctrl-C at any moment of the start gives 255 too. A launcher that holds SIGINT
# back (blocked) across the start stands in for a signal that comes before
# the handler could be in: the program takes it once the handler is in.
def hold_interrupt():
    signal.pthread_sigmask(signal.SIG_BLOCK, {signal.SIGINT})

for step in range(41):
    child = subprocess.Popen([probe, "wait"], stdout=subprocess.DEVNULL, preexec_fn=hold_interrupt)
    time.sleep(step * 0.00025)
    child.send_signal(signal.SIGINT)
    try:
        code = child.wait(timeout=2)
    except subprocess.TimeoutExpired:
        child.kill()
        code = child.wait()
    check("sigint at %.2f ms of the start" % (step * 0.25), code == 255, code)

print(f"{'1 passed, 0 failed' if failures == 0 else f'0 passed, 1 failed ({failures} checks)'}")
sys.exit(1 if failures else 0)
