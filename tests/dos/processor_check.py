#!/usr/bin/env python3
"""Checks that a DOS program's code from its entry point up to the end of the
processor check holds only 8086 instructions, so that an 8086, 80186 or
80286 reaches the refusal instead of an instruction it does not have.

    processor_check.py OBJDUMP PROGRAM.elf

The range is _start (the entry point) to ProcessorChecked. Each instruction,
after the prefixes that an 8086 has (segment, lock, rep), must not be an
operand- or address-size prefix (66h, 67h), the FS or GS prefix (64h, 65h),
a two-byte opcode (0Fh: 80286 and later) or one of the 80186's additions
(60h to 63h, 68h to 6Fh, C0h, C1h, C8h, C9h).
"""
import re
import subprocess
import sys

PREFIXES_8086 = {0x26, 0x2E, 0x36, 0x3E, 0xF0, 0xF2, 0xF3}
LATER = {0x0F, 0x60, 0x61, 0x62, 0x63, 0x64, 0x65, 0x66, 0x67, 0x68, 0x69, 0x6A, 0x6B, 0x6C, 0x6D, 0x6E, 0x6F,
         0xC0, 0xC1, 0xC8, 0xC9}


def symbols(objdump, elf):
    out = subprocess.run([objdump, "-t", "-f", elf], capture_output=True, text=True, check=True).stdout
    table = {}
    for line in out.splitlines():
        m = re.match(r"^([0-9a-f]+) .* (\S+)$", line)
        if m:
            table[m.group(2)] = int(m.group(1), 16)
    entry = re.search(r"start address 0x([0-9a-f]+)", out)
    return table, int(entry.group(1), 16)


def main():
    objdump, elf = sys.argv[1], sys.argv[2]
    table, entry = symbols(objdump, elf)
    start, end = table["_start"], table["ProcessorChecked"]
    problems = []
    if entry != start:
        problems.append("the entry point %04X is not _start %04X" % (entry, start))
    out = subprocess.run([objdump, "-d", "-m", "i8086", "--start-address=%d" % start, "--stop-address=%d" % end,
                          elf], capture_output=True, text=True, check=True).stdout
    instructions = []
    for line in out.splitlines():
        m = re.match(r"^ *([0-9a-f]+):\t([0-9a-f ]+?)\s*(?:\t(.*))?$", line)
        if not m:
            continue
        at, raw, text = int(m.group(1), 16), [int(b, 16) for b in m.group(2).split()], m.group(3)
        if text is None and instructions:  # the bytes of a long instruction, continued
            instructions[-1][1].extend(raw)
        else:
            instructions.append((at, raw, text or ""))
    following = start
    for at, raw, text in instructions:
        if at != following:
            problems.append("%04X: the listing does not follow on from %04X" % (at, following))
        following = at + len(raw)
        opcode = [b for b in raw]
        while opcode and opcode[0] in PREFIXES_8086:
            opcode.pop(0)
        if not opcode or opcode[0] in LATER:
            problems.append("%04X: %s  %s is not an 8086 instruction"
                            % (at, " ".join("%02x" % b for b in raw), text.strip()))
    if following != end or not instructions:
        problems.append("the listing ends at %04X, not at ProcessorChecked %04X" % (following, end))
    for p in problems:
        print(p)
    print("%s: %d instructions from %04X to %04X, %s"
          % (elf, len(instructions), start, end, "not all 8086 code" if problems else "all 8086 code"))
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
