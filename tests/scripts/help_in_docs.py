#!/usr/bin/env python3
"""Every option that a subcommand's --help names is explained in the manual.

  help_in_docs.py JUDGE DOCS_DIR

For each subcommand, the options are the words starting with '-' that begin
an indented line of its --help (and those after a comma on it: "-j N, --jobs
N"), or stand in brackets in its usage line. Each must appear in the
subcommand's document, written as itself (`--time-limit`). Prints each
option missing; exit status 1 when one is.
"""
import re
import subprocess
import sys
from pathlib import Path

# Where each subcommand is explained.
DOCUMENTS = {
    "run": "judge.md",
    "lint": "judge.md",
    "reference": "judge.md",
    "export": "judge.md",
    "verify": "judge.md",
    "generate": "test-tools.md",
    "stress": "test-tools.md",
    "strength": "test-tools.md",
    "as-answer": "test-tools.md",
    "validator": "judging-systems.md",
    "testlib": "judging-systems.md",
    "cms": "judging-systems.md",
}

OPTION = r"-{1,2}[A-Za-z][A-Za-z0-9-]*"


def subcommands(judge):
    usage = subprocess.run([judge, "--help"], capture_output=True, text=True).stdout
    return [m.group(1) for m in re.finditer(r"^\s+judge ([\w-]+)", usage, re.M)
            if m.group(1) != "SUBCOMMAND"]


def options_of(help_text):
    options = set()
    for line in help_text.splitlines():
        if line.startswith("usage:"):
            options.update(re.findall(r"\[(" + OPTION + r")", line))
            continue
        lead = re.match(r"^\s{1,8}(" + OPTION + r")((?:[^,]*,\s*" + OPTION + r")*)", line)
        if lead:
            options.add(lead.group(1))
            options.update(re.findall(r",\s*(" + OPTION + r")", lead.group(2)))
    return options


def main():
    judge, docs = sys.argv[1], Path(sys.argv[2])
    missing = []
    for name in subcommands(judge):
        if name not in DOCUMENTS:
            missing.append(f"judge {name}: no document is named for it in {Path(__file__).name}")
            continue
        text = (docs / DOCUMENTS[name]).read_text()
        help_text = subprocess.run([judge, name, "--help"], capture_output=True, text=True).stdout
        for option in sorted(options_of(help_text)):
            if not re.search(re.escape(option) + r"(?![A-Za-z0-9-])", text):
                missing.append(f"judge {name} {option}: not in docs/{DOCUMENTS[name]}")
    for line in missing:
        print(line)
    return 1 if missing else 0


if __name__ == "__main__":
    sys.exit(main())
