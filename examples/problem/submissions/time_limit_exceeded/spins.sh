#!/bin/sh
# Never writes an answer: it spins until the CPU-time limit ends it.
while :; do :; done
