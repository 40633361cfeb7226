#!/usr/bin/env python3
"""Plays one scripted automation session on two builds of the game and compares the replies.

    compare_runs.py SESSION.jsonl --game BUILD_A... --game BUILD_B...

Each --game is the command that starts a build (a binary, or an emulator and a binary). Both run
headless with the same seed and a fresh profile each, so any difference comes from the builds.
Replies must match exactly in everything but floating-point numbers; those may differ by at most
--tolerance, angles (in degrees, compared around the circle) by at most --angle-tolerance: the
prebuilt arm64 physics library fuses multiply-adds, and a resting body's orientation settles a few
hundredths of a degree apart from the x86-64 one. The report names the largest
difference and where it is. Exit status 1 on a mismatch.
"""
import argparse
import json
import math
import subprocess
import sys
import tempfile


def play(command, session):
    with tempfile.TemporaryDirectory(prefix="flipstick-compare-") as data:
        args = command + ["--headless", "--automation", "--seed", "1", "--data-dir", data]
        result = subprocess.run(args, input=session, capture_output=True, encoding="utf-8", timeout=600)
    if result.returncode != 0:
        sys.exit(f"compare: {' '.join(command)} exited {result.returncode}:\n{result.stderr[-2000:]}")
    return result.stdout.splitlines()


def differences(a, b, where):
    """Yields (size, where, a, b) for every leaf that differs; size is inf for a non-float one."""
    if isinstance(a, float) or isinstance(b, float):
        if isinstance(a, (int, float)) and isinstance(b, (int, float)) and not isinstance(a, bool) \
                and not isinstance(b, bool):
            size = abs(a - b)
            if ".euler[" in where:
                size = min(size, 360.0 - size)
            if size > 0:
                yield size, where, a, b
            return
        yield math.inf, where, a, b
    elif isinstance(a, dict) and isinstance(b, dict):
        if a.keys() != b.keys():
            yield math.inf, where + " (keys)", sorted(a), sorted(b)
            return
        for key in a:
            yield from differences(a[key], b[key], f"{where}.{key}")
    elif isinstance(a, list) and isinstance(b, list):
        if len(a) != len(b):
            yield math.inf, where + " (length)", len(a), len(b)
            return
        for i, (x, y) in enumerate(zip(a, b)):
            yield from differences(x, y, f"{where}[{i}]")
    elif a != b:
        yield math.inf, where, a, b


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("session")
    parser.add_argument("--game", nargs="+", action="append", required=True)
    parser.add_argument("--tolerance", type=float, default=1e-3)
    parser.add_argument("--angle-tolerance", type=float, default=0.05)
    options = parser.parse_args()
    if len(options.game) != 2:
        parser.error("give --game twice")
    with open(options.session, encoding="utf-8") as f:
        session = f.read()
    requests = [line for line in session.splitlines() if line.strip()]
    runs = [play(command, session) for command in options.game]
    if len(runs[0]) != len(requests) or len(runs[1]) != len(requests):
        sys.exit(f"compare: {len(requests)} requests, {len(runs[0])} and {len(runs[1])} replies")

    identical, worst, failures = 0, None, []
    for number, (request, x, y) in enumerate(zip(requests, *runs), start=1):
        if x == y:
            identical += 1
            continue
        found = list(differences(json.loads(x), json.loads(y), ""))
        for size, where, a, b in found:
            if worst is None or size > worst[0]:
                worst = (size, number, where, a, b)
            limit = options.angle_tolerance if ".euler[" in where else options.tolerance
            if size > limit:
                failures.append(f"  request {number} {request}: {where}: {a} / {b}")
    print(f"compare: {identical} of {len(requests)} replies identical", file=sys.stderr)
    if worst:
        size, number, where, a, b = worst
        print(f"compare: largest difference {size:.3g} at request {number}, {where}: {a} / {b}",
              file=sys.stderr)
    if failures:
        print(f"compare: {len(failures)} differences over {options.tolerance} "
              f"({options.angle_tolerance} degrees for angles):", file=sys.stderr)
        print("\n".join(failures[:20]), file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
