#!/usr/bin/env python3
# Wrong: each degree is counted again, among the neighbours still eligible
# and not taken, before every choice.
from korlane_io import neighbours_of, read_problem, write_answer

budget, names, salaries, pairs = read_problem()
size = len(names)
neighbours = neighbours_of(size, pairs)
degree = [len(row) for row in neighbours]
eligible, taken = [True] * size, [False] * size
for _ in range(size - 1):
    candidates = [i for i in range(size) if eligible[i] and not taken[i]]
    if not candidates:
        break
    degree = [sum(1 for o in neighbours[i] if eligible[o] and not taken[o]) for i in range(size)]
    chosen = min(candidates, key=lambda i: (degree[i], -i))
    taken[chosen] = True
    for other in neighbours[chosen]:
        eligible[other] = False
listed, total = [], 0
for i in sorted(range(size), key=lambda i: (salaries[i], i)):
    if eligible[i] and total < budget:
        listed.append(i)
        total += salaries[i]
write_answer(names, salaries, listed)
