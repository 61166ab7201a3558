#!/usr/bin/env python3
"""Measures the framework's elementary functions against mpmath.

Arguments are drawn (with a fixed seed) from the ranges the effects use and
from the whole double range; each result is compared with the exact value
computed by mpmath at 256 bits. Prints a Markdown table: per range, the
arguments tried, the share rounded correctly (to the nearest double) and the
worst error in ulps of the exact value.
"""
import argparse
import array
import math
import multiprocessing
import random
import subprocess
import sys

import mpmath

TWO_PI = 2 * math.pi


def log_uniform(rng, low, high):
    return math.ldexp(1.0 + rng.random(), rng.randint(low, high - 1))


def signed(rng, value):
    return value if rng.random() < 0.5 else -value


def near_multiple_of_half_pi(rng):
    # Where the reduction cancels the most: the result is tiny next to x.
    with mpmath.workprec(256):
        return float(rng.randint(1, 2**40) * mpmath.pi / 2)


# (function, range name, argument maker, reference)
CASES = [
    ("sin", "[-2 pi, 2 pi]", lambda r: r.uniform(-TWO_PI, TWO_PI), mpmath.sin),
    ("sin", "rows of a wave: y 2 pi / 128, y < 4096",
     lambda r: r.randrange(4096) * TWO_PI * 0.0078125, mpmath.sin),
    ("sin", "[-10^4, 10^4]", lambda r: r.uniform(-1e4, 1e4), mpmath.sin),
    ("sin", "any magnitude, 2^-30 to 2^1000", lambda r: signed(r, log_uniform(r, -30, 1000)),
     mpmath.sin),
    ("sin", "nearest doubles to k pi/2, k < 2^40", lambda r: near_multiple_of_half_pi(r),
     mpmath.sin),
    ("cos", "[-2 pi, 2 pi]", lambda r: r.uniform(-TWO_PI, TWO_PI), mpmath.cos),
    ("cos", "whole degrees: d pi / 180", lambda r: r.randrange(-720, 720) * math.pi / 180,
     mpmath.cos),
    ("cos", "[-10^4, 10^4]", lambda r: r.uniform(-1e4, 1e4), mpmath.cos),
    ("cos", "any magnitude, 2^-30 to 2^1000", lambda r: signed(r, log_uniform(r, -30, 1000)),
     mpmath.cos),
    ("cos", "nearest doubles to k pi/2, k < 2^40", lambda r: near_multiple_of_half_pi(r),
     mpmath.cos),
    ("atan", "ratios of sizes L / A, 1 to 4096",
     lambda r: r.randint(1, 4096) / r.randint(1, 4096), mpmath.atan),
    ("atan", "any magnitude, 2^-30 to 2^100", lambda r: signed(r, log_uniform(r, -30, 100)),
     mpmath.atan),
    ("atan2", "pixel offsets, -4096 to 4096",
     lambda r: (float(r.randint(-4096, 4096)), float(r.randint(-4096, 4096))),
     lambda y, x: mpmath.atan2(y, x)),
    ("atan2", "any magnitudes, 2^-500 to 2^500",
     lambda r: (signed(r, log_uniform(r, -500, 500)), signed(r, log_uniform(r, -500, 500))),
     lambda y, x: mpmath.atan2(y, x)),
    ("acos", "[-1, 1]", lambda r: r.uniform(-1.0, 1.0), mpmath.acos),
    ("acos", "near 1 and -1", lambda r: signed(r, 1.0 - log_uniform(r, -52, -1)), mpmath.acos),
    ("pow", "x in [0, 1], y = 1.5", lambda r: (r.random(), 1.5), lambda x, y: mpmath.power(x, y)),
    ("pow", "x 2^-20 to 2^20, y a multiple of 1/2 in [-4, 4]",
     lambda r: (log_uniform(r, -20, 20), r.randint(-8, 8) / 2), lambda x, y: mpmath.power(x, y)),
    ("pow", "x 2^-20 to 2^20, y in [-30, 30]",
     lambda r: (log_uniform(r, -20, 20), r.uniform(-30.0, 30.0)),
     lambda x, y: mpmath.power(x, y)),
]


def reference_errors(job):
    """(correctly rounded count, worst ulps) of a chunk of one case."""
    index, arguments, results = job
    mpmath.mp.prec = 256
    reference = CASES[index][3]
    correct, worst = 0, 0.0
    for args, result in zip(arguments, results):
        exact = reference(*[mpmath.mpf(a) for a in args])
        nearest = float(exact)
        if nearest == result or (math.isnan(nearest) and math.isnan(result)):
            correct += 1
        if nearest == 0.0 or math.isinf(nearest) or math.isnan(nearest):
            continue
        ulp = math.ldexp(1.0, math.frexp(nearest)[1] - 53)
        error = float(abs(mpmath.mpf(result) - exact) / ulp)
        worst = max(worst, error)
    return index, correct, worst


def run_probe(probe, function, arguments):
    flat = array.array("d", [a for args in arguments for a in args])
    out = subprocess.run([probe, function], input=flat.tobytes(), capture_output=True,
                         check=True).stdout
    results = array.array("d")
    results.frombytes(out)
    if len(results) != len(arguments):
        sys.exit(f"maths_probe {function}: {len(results)} results for {len(arguments)} calls")
    return list(results)


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--probe", required=True, help="the maths_probe program")
    parser.add_argument("--count", type=int, default=250000, help="arguments per range")
    parser.add_argument("--seed", type=int, default=20261231)
    parser.add_argument("--require-correct-rounding", action="store_true",
                        help="exit 1 unless every result is rounded correctly")
    options = parser.parse_args()

    jobs = []
    for index, (function, _, make, _) in enumerate(CASES):
        rng = random.Random(options.seed * 100 + index)
        arguments = []
        for _ in range(options.count):
            a = make(rng)
            arguments.append(a if isinstance(a, tuple) else (a,))
        results = run_probe(options.probe, function, arguments)
        step = 5000
        for start in range(0, len(arguments), step):
            jobs.append((index, arguments[start:start + step], results[start:start + step]))

    totals = {}
    with multiprocessing.Pool() as pool:
        for index, correct, worst in pool.imap_unordered(reference_errors, jobs):
            c, w = totals.get(index, (0, 0.0))
            totals[index] = (c + correct, max(w, worst))

    print("| function | arguments | tried | correctly rounded | worst error (ulp) |")
    print("|---|---|---:|---:|---:|")
    failed = False
    for index, (function, name, _, _) in enumerate(CASES):
        correct, worst = totals[index]
        share = 100.0 * correct / options.count
        print(f"| {function} | {name} | {options.count} | {share:.4f} % | {worst:.3f} |")
        failed = failed or correct != options.count
    if options.require_correct_rounding and failed:
        print("some results are not rounded correctly", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
