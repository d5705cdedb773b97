#!/usr/bin/env python3
"""readme_links.py ROOT: every relative link of README.md and docs/*.md names
a file of the tree, and a link with #anchor a heading of that file (GitHub's
anchors: lower case, punctuation dropped, blanks as dashes). The README is
split by concern, so a moved section must not leave its links dangling."""
import glob
import os
import re
import sys

root = sys.argv[1]


def anchors(path):
    text = open(path, encoding="utf-8").read()
    text = re.sub(r"^```.*?^```$", "", text, flags=re.M | re.S)
    return {re.sub(r"[^\w\- ]", "", h.strip().lower()).replace(" ", "-")
            for h in re.findall(r"^#+ (.*)$", text, re.M)}


problems = []
pages = [os.path.join(root, "README.md")] + sorted(glob.glob(os.path.join(root, "docs", "*.md")))
links = 0
for page in pages:
    text = re.sub(r"^```.*?^```$", "", open(page, encoding="utf-8").read(), flags=re.M | re.S)
    for target in re.findall(r"\]\(([^)\s]+)\)", text):
        if re.match(r"[a-z]+:", target):
            continue
        links += 1
        path, _, anchor = target.partition("#")
        full = os.path.normpath(os.path.join(os.path.dirname(page), path)) if path else page
        name = os.path.relpath(page, root)
        if not os.path.exists(full):
            problems.append("%s: link %s: no such file" % (name, target))
        elif anchor and (os.path.isdir(full) or anchor not in anchors(full)):
            problems.append("%s: link %s: no such heading" % (name, target))
if not os.path.isdir(os.path.join(root, "docs")) or len(pages) < 2:
    problems.append("no docs/*.md beside README.md")
for p in problems:
    print("FAIL " + p)
if not problems:
    print("ok   %d links of %d pages lead to files and headings that are there" % (links, len(pages)))
sys.exit(1 if problems else 0)
