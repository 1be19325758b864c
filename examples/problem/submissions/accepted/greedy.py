#!/usr/bin/env python3
# Chooses as the task asks: again and again the eligible employee with the
# fewest conflicts (the later of equals) is taken and its neighbours become
# ineligible; then the chosen are listed cheapest first (the earlier of
# equals) while the running total is below the budget. Reads the problem input
# on standard input and writes the answer on standard output in the checker's
# layout: the number of listed lines, "name salary" lines, the total.
import re
import sys


def tokens(line):
    """The numbers' tokens of a line: runs of bytes above 32."""
    return [token for token in re.split(rb"[\x00-\x20]+", line) if token]


def number(token):
    """A number token: an optional sign, then decimal digits or $ and
    hexadecimal digits (32 bits, two's complement)."""
    sign = -1 if token[:1] == b"-" else 1
    digits = token[1:] if token[:1] in (b"-", b"+") else token
    if digits[:1] == b"$":
        value = int(digits[1:], 16)
        value = value - (1 << 32) if value >= 1 << 31 else value
    else:
        value = int(digits)
    return sign * value


def low_16_bits(value):
    value &= 0xFFFF
    return value - 0x10000 if value >= 0x8000 else value


lines = sys.stdin.buffer.read().split(b"\r\n")
budget = number(tokens(lines[0])[0])
size = number(tokens(lines[1])[0])
names, salaries = [], []
for line in lines[2:2 + size]:
    name, rest = line.split(b" ", 1)
    names.append(name)
    salaries.append(low_16_bits(number(tokens(rest)[0])))

neighbours = [[] for _ in range(size)]
for line in lines[2 + size:]:
    numbers = [number(token) for token in tokens(line)[:2]]
    if len(numbers) < 2 or numbers[0] == 0:
        break
    a, b = numbers[0] - 1, numbers[1] - 1
    neighbours[a].append(b)
    neighbours[b].append(a)

degree = [len(row) for row in neighbours]
eligible = [True] * size
taken = [False] * size
for _ in range(size - 1):
    candidates = [i for i in range(size) if eligible[i] and not taken[i]]
    if not candidates:
        break
    chosen = min(candidates, key=lambda i: (degree[i], -i))
    taken[chosen] = True
    for other in neighbours[chosen]:
        eligible[other] = False

listed, total = [], 0
for i in sorted(range(size), key=lambda i: (salaries[i], i)):
    if eligible[i] and total < budget:
        listed.append(names[i] + b" " + str(salaries[i]).encode())
        total += salaries[i]

answer = [str(len(listed)).encode(), *listed, str(total).encode()]
sys.stdout.buffer.write(b"".join(line + b"\r\n" for line in answer))
