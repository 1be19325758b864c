#!/usr/bin/env python3
# Takes every line after the roster size for a roster line, so it meets the
# empty text after the last line end and fails with an IndexError. Reads
# standard input.
import sys

lines = sys.stdin.buffer.read().decode("latin-1").split("\r\n")
budget = int(lines[0])
roster = [(line.split(" ")[0], int(line.split(" ")[1])) for line in lines[2:]]
print(budget, roster)
