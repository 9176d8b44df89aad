#!/usr/bin/python3
"""The yardstick for tessik's speed: the same key compare, key merge and value
compare of two property-list dictionaries, written on openstep_plist.

Usage: tessik_compare.py -keycompare|-keymerge|-valuecompare OLDER NEWER
"""
import copy
import os
import sys

import openstep_plist


def load(path):
    with open(path, encoding="utf-8") as f:
        return openstep_plist.load(f)


def index(d):
    """Folded key -> the first key of `d` with that folding."""
    folded = {}
    for key in d:
        folded.setdefault(key.lower(), key)
    return folded


def order(key):
    return (key.lower(), key)


def same(a, b):
    if isinstance(a, str) and isinstance(b, str):
        return a.lower() == b.lower()
    if isinstance(a, list) and isinstance(b, list):
        return len(a) == len(b) and all(same(x, y) for x, y in zip(a, b))
    if isinstance(a, dict) and isinstance(b, dict):
        return len(a) == len(b) and all(
            ka.lower() == kb.lower() and same(a[ka], b[kb]) for ka, kb in zip(a, b))
    return type(a) is type(b) and a == b


def diff_keys(target, source, merge, out):
    tidx, sidx = index(target), index(source)
    count = 0
    for key in sorted(source, key=order):
        low = key.lower()
        if low in tidx:
            continue
        count += 1
        value = source[sidx[low]]
        out.write("Different key %s (value %s)\n" % (key, openstep_plist.dumps(value)))
        if merge:
            target[key] = copy.deepcopy(value)
            tidx[low] = key
    return count


def main():
    mode, older_path, newer_path = sys.argv[1:4]
    older, newer, out = load(older_path), load(newer_path), sys.stdout
    if mode == "-keycompare":
        out.write("Comparing...\n")
        if diff_keys(older, newer, False, out) == 0:
            out.write("No difference? Comparing the other way...\n")
            r = diff_keys(newer, older, False, out)
            if r:
                out.write("Found %d changes the other way...check command line args\n" % r)
    elif mode == "-keymerge":
        r = diff_keys(older, newer, True, out)
        if r > 0:
            out.write("Saving %d changes in %s...\n" % (r, older_path))
            temporary = older_path + ".new"
            with open(temporary, "w", encoding="utf-8") as f:
                openstep_plist.dump(older, f, indent=4)
            os.replace(temporary, older_path)
    else:
        out.write("Keys only in in %s:-\n" % older_path)
        diff_keys(newer, older, False, out)
        out.write("Keys only in in %s:-\n" % newer_path)
        diff_keys(older, newer, False, out)
        out.write("Keys with different values\n")
        nidx = index(newer)
        for key in sorted(older, key=order):
            other = nidx.get(key.lower())
            if other is not None and not same(older[key], newer[other]):
                out.write("Key %s: %s => %s\n" % (key, openstep_plist.dumps(newer[other]),
                                                  openstep_plist.dumps(older[key])))


if __name__ == "__main__":
    main()
