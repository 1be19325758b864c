#!/usr/bin/env python3
# Chooses as the task asks: again and again the eligible employee with the
# fewest conflicts (the later of equals) is taken and its neighbours become
# ineligible; then the chosen are listed cheapest first (the earlier of
# equals) while the running total is below the budget. Reads the problem input
# on standard input and writes the answer on standard output in the checker's
# layout: the number of listed lines, "name salary" lines, the total.
import sys

lines = sys.stdin.buffer.read().decode("latin-1").split("\r\n")
budget = int(lines[0].split()[0])
size = int(lines[1].split()[0])
names, salaries = [], []
for line in lines[2:2 + size]:
    name, rest = line.split(" ", 1)
    names.append(name)
    salaries.append(int(rest.split()[0]))

neighbours = [[] for _ in range(size)]
for line in lines[2 + size:]:
    numbers = line.split()
    if len(numbers) < 2 or numbers[:2] == ["0", "0"]:
        break
    a, b = int(numbers[0]) - 1, int(numbers[1]) - 1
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
        listed.append(f"{names[i]} {salaries[i]}")
        total += salaries[i]

text = "".join(line + "\r\n" for line in [str(len(listed)), *listed, str(total)])
sys.stdout.buffer.write(text.encode("latin-1"))
