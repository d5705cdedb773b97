#!/usr/bin/env python3
"""The linker script holds each of a DOS program's two segments to 64 KB.
Links a program's objects with platform/dos/dos.ld as the build does: with a
stack that fills the data segment to its last byte, and one paragraph more;
with added code that fills the code segment to its last byte, and one
paragraph more. The full segments link, with SP and the data's paragraph in
the header as they must be; the links past them stop with the script's word.

    link_bounds.py LD OBJDUMP OBJCOPY CXX SCRIPT WORK OBJECT...
"""
import os
import re
import struct
import subprocess
import sys

ld, objdump, objcopy, cxx, script, work = sys.argv[1:7]
objects = sys.argv[7:]
os.makedirs(work, exist_ok=True)
problems = []


def link(name, stack, extra=()):
    elf = os.path.join(work, name + ".elf")
    if os.path.exists(elf):
        os.remove(elf)
    r = subprocess.run([ld, "-m", "elf_i386", "-T", script, "--defsym=__stack_size=%d" % stack,
                        "--defsym=__older_bits=0xF000", "--defsym=__processor_bits=0x7000", "--gc-sections",
                        "--no-check-sections", "--no-warn-rwx-segments", "-o", elf] + objects + list(extra),
                       capture_output=True, text=True)
    return r.returncode, r.stderr, elf


def symbols(elf):
    out = subprocess.run([objdump, "-t", elf], capture_output=True, text=True, check=True).stdout
    return {m.group(2): int(m.group(1), 16) for m in re.finditer(r"^([0-9a-f]+) .* (\S+)$", out, re.M)}


def header(elf):
    flat = os.path.join(work, "flat.exe")
    subprocess.run([objcopy, "-O", "binary", elf, flat], check=True)
    with open(flat, "rb") as f:
        fields = struct.unpack("<14H", f.read(28))
    return {"ss": fields[7], "sp": fields[8], "ip": fields[10], "cs": fields[11]}


def filler(name, count):
    """An object whose code, kept whatever the program calls, is count bytes."""
    source = os.path.join(work, name + ".s")
    with open(source, "w") as f:
        f.write(".section .start, \"ax\", @progbits\n.fill %d, 1, 0x90\n" % count)
        f.write(".section .note.GNU-stack, \"\", @progbits\n")
    out = os.path.join(work, name + ".o")
    subprocess.run([cxx, "-m16", "-c", "-x", "assembler", source, "-o", out], check=True)
    return out


def expect(label, result, word):
    rc, err, elf = result
    if word is None and rc != 0:
        problems.append("%s: the link fails: %s" % (label, err.strip()))
    elif word is not None and (rc == 0 or word not in err):
        problems.append("%s: the link does not stop with \"%s\": status %d, %s" % (label, word, rc, err.strip()))
    else:
        print("ok   %s" % label)
    return elf


rc, err, elf = link("base", 4096)
if rc != 0:
    sys.exit("the program does not link: " + err)
base = symbols(elf)
stack = 0x10000 - base["__stack_bottom"]
code = 0x10000 - base["__code_end"]

elf = expect("a stack up to 64 KB", link("data_full", stack), None)
if os.path.exists(elf):
    full, fields = symbols(elf), header(elf)
    if full["__stack_top"] != 0x10000 or fields["sp"] != 0:
        problems.append("a stack up to 64 KB: its top is %X, SP %04X" % (full["__stack_top"], fields["sp"]))
expect("a stack a paragraph past 64 KB", link("data_over", stack + 16), "data, bss and stack do not fit")

elf = expect("code up to 64 KB", link("code_full", 4096, [filler("code_full", code)]), None)
if os.path.exists(elf):
    full, fields = symbols(elf), header(elf)
    # The data follow the code in the load module: their segment, which
    # begins a paragraph before them, is the code's last paragraph.
    want = {"ss": 0xFFF - 0x10, "ip": 0x100, "cs": 0xFFF0}
    got = {k: fields[k] for k in want}
    if full["__code_end"] != 0x10000 or got != want:
        problems.append("code up to 64 KB: the code ends at %X, the header gives %s"
                        % (full["__code_end"], " ".join("%s=%04X" % kv for kv in sorted(got.items()))))
expect("code a paragraph past 64 KB", link("code_over", 4096, [filler("code_over", code + 16)]),
       "the code does not fit")

for p in problems:
    print("FAIL " + p)
sys.exit(1 if problems else 0)
