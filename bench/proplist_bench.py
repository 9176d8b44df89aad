"""Python side of proplist_bench: times openstep_plist.loads and dumps on one
file and prints "parse MB/s" and "write MB/s" lines (best of ROUNDS rounds of
REPS runs each, in MB of the file's size per second).

Usage: proplist_bench.py FILE ROUNDS REPS
"""
import sys
import time

import openstep_plist


def best(rounds, reps, f):
    result = float("inf")
    for _ in range(rounds):
        t0 = time.perf_counter()
        for _ in range(reps):
            f()
        result = min(result, (time.perf_counter() - t0) / reps)
    return result


def main():
    path, rounds, reps = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
    with open(path, "rb") as f:
        raw = f.read()
    text = raw.decode("utf-8")
    mb = len(raw) / 1e6
    tree = openstep_plist.loads(text)
    parse = best(rounds, reps, lambda: openstep_plist.loads(text))
    # The spread-out file form, as the library's save writes it.
    write = best(rounds, reps, lambda: openstep_plist.dumps(tree, indent=4))
    print("parse", mb / parse)
    print("write", mb / write)


if __name__ == "__main__":
    main()
