#!/usr/bin/env python3
"""Runs a benchmark with the arguments given and checks the form of what it prints (not its
figures): a heading, then one figure a line in the order given by the benchmark, the ratio last.

    check_format.py KIND PROGRAM [ARG ...]     KIND: transfer, project or textimport
"""
import re
import subprocess
import sys

NUMBER = r"[0-9]+(\.[0-9]+)?"
FORMS = {
    "transfer": [
        r"(load all: [0-9]+ modules at [0-9]+ baud 8[NE]1, slot pause [0-9]+ ms"
        r"|store all: [0-9]+ modules at [0-9]+ baud 8[NE]1), line time (on|off)",
        r"exchanges [0-9]+",
        r"bytes [0-9]+",
        rf"line-time floor {NUMBER} s",
        rf"fixed waits {NUMBER} s",
        rf"measured {NUMBER} s",
        rf"ratio {NUMBER}",
    ],
    # projectBench --stations 1,2
    "project": [
        r"project: [0-9]+ slots a station, module codes( [0-9]+)+",
        rf"save 1 stations {NUMBER} s cpu {NUMBER} s \(user {NUMBER} s, sys {NUMBER} s\) [0-9]+ bytes",
        rf"open 1 stations {NUMBER} s cpu {NUMBER} s \(user {NUMBER} s, sys {NUMBER} s\) [0-9]+ bytes",
        rf"save 2 stations {NUMBER} s cpu {NUMBER} s \(user {NUMBER} s, sys {NUMBER} s\) [0-9]+ bytes",
        rf"open 2 stations {NUMBER} s cpu {NUMBER} s \(user {NUMBER} s, sys {NUMBER} s\) [0-9]+ bytes",
        rf"ratio {NUMBER} cpu {NUMBER}",
    ],
    # textImportBench --mb 1,2
    "textimport": [
        r"text import: a station of [0-9]+ modules, separator ';'",
        rf"import empty [0-9]+ bytes {NUMBER} s cpu {NUMBER} s modules [0-9]+",
        rf"import empty [0-9]+ bytes {NUMBER} s cpu {NUMBER} s modules [0-9]+",
        rf"import fields [0-9]+ bytes {NUMBER} s cpu {NUMBER} s modules [0-9]+",
        rf"import fields [0-9]+ bytes {NUMBER} s cpu {NUMBER} s modules [0-9]+",
        rf"ratio {NUMBER}",
    ],
}


def main():
    kind, command = sys.argv[1], sys.argv[2:]
    run = subprocess.run(command, capture_output=True, text=True, timeout=120)
    lines = run.stdout.splitlines()
    problems = []
    if run.returncode != 0:
        problems.append(f"exit status {run.returncode}: {run.stderr.strip()}")
    forms = FORMS[kind]
    if len(lines) != len(forms):
        problems.append(f"{len(lines)} lines, {len(forms)} expected")
    for number, (line, form) in enumerate(zip(lines, forms), 1):
        if not re.fullmatch(form, line):
            problems.append(f"line {number} {line!r} is not of the form {form!r}")
    if problems:
        print(run.stdout)
        print("\n".join(problems))
        return 1
    print(run.stdout)
    return 0


if __name__ == "__main__":
    sys.exit(main())
