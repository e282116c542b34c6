#!/usr/bin/python3
"""Paired whole-process runs: two commands in turn, A B A B ..., after one warm-up of each; for every run the
wall, user and system seconds and the peak resident memory the system accounts to the finished process
(wait4), and the ratio A/B of each pair, so that a comparison holds while a shared machine's speed drifts.
Prints one JSON object: {"a": {...}, "b": {...}, "ratio": {...}} with min, median and max of each figure.

Usage: paired.py [--runs N] [--warmup 0|1] [--pin CPU] [--setup 'COMMAND'] --a 'COMMAND A' --b 'COMMAND B'
Each command is split as a shell splits words and run without a shell, its output thrown away; --pin runs both
on that processor alone (sched_setaffinity, as taskset does); --setup runs before every run of either, untimed
(a fresh database for each, say), and must succeed."""
import argparse
import json
import os
import shlex
import statistics
import subprocess
import sys
import time


def run(argv, pin, setup=None):
    if setup:
        subprocess.run(setup, stdout=subprocess.DEVNULL, check=True)
    preexec = (lambda: os.sched_setaffinity(0, {pin})) if pin is not None else None
    start = time.monotonic()
    proc = subprocess.Popen(argv, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, preexec_fn=preexec)
    _, status, usage = os.wait4(proc.pid, 0)
    wall = time.monotonic() - start
    code = os.waitstatus_to_exitcode(status)
    if code != 0:
        sys.exit(f"{argv[0]} ended with {code}: {shlex.join(argv)}")
    return {"wall": wall, "user": usage.ru_utime, "sys": usage.ru_stime,
            "cpu": usage.ru_utime + usage.ru_stime, "peak_mib": usage.ru_maxrss / 1024}


def summary(values):
    return {"min": min(values), "median": statistics.median(values), "max": max(values)}


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--runs", type=int, default=5)
    p.add_argument("--warmup", type=int, default=1)
    p.add_argument("--pin", type=int)
    p.add_argument("--a", required=True)
    p.add_argument("--b", required=True)
    p.add_argument("--setup")
    args = p.parse_args()
    a, b = shlex.split(args.a), shlex.split(args.b)
    setup = shlex.split(args.setup) if args.setup else None
    for _ in range(args.warmup):
        run(a, args.pin, setup)
        run(b, args.pin, setup)
    runs_a, runs_b = [], []
    for _ in range(args.runs):
        runs_a.append(run(a, args.pin, setup))
        runs_b.append(run(b, args.pin, setup))
    out = {"runs": args.runs, "pin": args.pin}
    for name, runs in (("a", runs_a), ("b", runs_b)):
        out[name] = {k: summary([r[k] for r in runs]) for k in runs[0]}
    out["ratio"] = {k: summary([ra[k] / rb[k] for ra, rb in zip(runs_a, runs_b)]) for k in ("wall", "cpu")}
    print(json.dumps(out))


main()
