#!/usr/bin/env python3
# Never writes an answer: it spins until the CPU-time limit ends it. Python,
# a language every judging system the package goes to runs.
while True:
    pass
