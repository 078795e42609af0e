"""Timing of whole commands for the benchmarks that compare a program with its floor."""
import os, statistics, subprocess, sys, time


def measure(argv, scratch):
    """Wall seconds and peak RSS (KiB) of one run, output to /dev/null. GNU time
    starts both program and floor, so that the peak memory is the program's own
    (a child forked from this Python process would count Python's pages)."""
    report = os.path.join(scratch, "time.txt")
    with open(os.devnull, "wb") as null:
        start = time.perf_counter()
        child = subprocess.Popen(["/usr/bin/time", "-f", "%M", "-o", report] + argv, stdout=null, stderr=null)
        _, status, _ = os.wait4(child.pid, 0)
        wall = time.perf_counter() - start
    if status != 0:
        print("FAILED:", argv, status); sys.exit(0)
    return wall, int(open(report).read().split()[-1])


def alternating(argvs, scratch, runs):
    """The median wall seconds and the peak RSS of each command, the commands
    run in turn, after one warm-up run of each."""
    for argv in argvs:
        measure(argv, scratch)
    results = [[] for _ in argvs]
    for _ in range(runs):
        for result, argv in zip(results, argvs):
            result.append(measure(argv, scratch))
    return [(statistics.median(w for w, _ in r), max(m for _, m in r)) for r in results]
