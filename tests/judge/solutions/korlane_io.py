# Reading a problem input from standard input and writing an answer to
# standard output, for the stdin/stdout solutions beside this file. Numbers
# are read as the task's programs read them: an optional sign, then decimal
# digits or "$" and hexadecimal digits; salaries keep their low 16 bits.
import sys


def number(token):
    sign = -1 if token[:1] == b"-" else 1
    if token[:1] in (b"-", b"+"):
        token = token[1:]
    if token[:1] == b"$":
        value = int(token[1:], 16) & 0xFFFFFFFF
        value = value - (1 << 32) if value >= 1 << 31 else value
    else:
        value = int(token)
    return sign * value


def low16(value):
    value &= 0xFFFF
    return value - 0x10000 if value >= 0x8000 else value


def read_problem():
    """The budget, the names (bytes), the salaries and the pairs (from 0)."""
    lines = sys.stdin.buffer.read().split(b"\r\n")
    budget = number(lines[0].split()[0])
    size = number(lines[1].split()[0])
    names, salaries = [], []
    for line in lines[2:2 + size]:
        name, rest = line.split(b" ", 1)
        names.append(name)
        salaries.append(low16(number(rest.split()[0])))
    pairs = []
    for line in lines[2 + size:]:
        numbers = line.split()
        if len(numbers) < 2:
            break
        a, b = number(numbers[0]), number(numbers[1])
        if a == 0:
            break
        pairs.append((a - 1, b - 1))
    return budget, names, salaries, pairs


def write_answer(names, salaries, listed):
    """The count of listed employees, each name and salary, the total."""
    out = [str(len(listed)).encode()]
    out += [names[i] + b" " + str(salaries[i]).encode() for i in listed]
    out.append(str(sum(salaries[i] for i in listed)).encode())
    sys.stdout.buffer.write(b"".join(line + b"\r\n" for line in out))


def neighbours_of(size, pairs, both_ways=True):
    neighbours = [[] for _ in range(size)]
    for a, b in pairs:
        neighbours[a].append(b)
        if both_ways:
            neighbours[b].append(a)
    return neighbours
