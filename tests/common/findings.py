"""The end every check script shares: each fault on a FAIL line, the count, the exit status."""


def finish(faults, word, before=""):
    for f in faults:
        print("FAIL " + f)
    print("%s%d %s" % (before, len(faults), word))
    return 1 if faults else 0
