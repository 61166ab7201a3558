#!/usr/bin/env python3
"""The comparison run: every effect through the host stand-in beside the
floors and the nearest operations of ImageMagick, libvips and GEGL, all
timed in one interleaved run so that machine drift falls on every column
alike. Writes a Markdown table and JSON.

    bench/compare.py --ours build/linux-i686/bin/speed_ours \
                     --peers build/peers/speed_peers --out build/bench

scripts/bench.sh builds both programs and runs this."""

import argparse
import json
import math
import os
import platform
import statistics
import subprocess
import sys
import time

# effect -> the peers' nearest operations
PEERS = {
    "InvertPicture": ["magick-negate", "vips-invert", "gegl-invert"],
    "GrayScale": ["magick-grayscale", "vips-recomb-grey", "gegl-gray"],
    "Brightness": ["magick-brightness", "vips-linear", "gegl-brightness-contrast"],
    "Contrast": ["magick-contrast", "vips-linear", "gegl-brightness-contrast"],
    "ColorFilter": ["magick-evaluate-add", "vips-linear"],
    "Sepia": ["magick-sepia", "vips-recomb-sepia", "gegl-sepia"],
    "Blend": ["magick-blend", "vips-blend"],
    "FlipHorizontal": ["magick-flop", "vips-flip-horizontal"],
    "FlipVertical": ["magick-flip", "vips-flip-vertical"],
    "Rotate90": ["magick-rotate-90", "vips-rot-90", "gegl-rotate-90"],
    "Rotate180": ["magick-rotate-180", "vips-rot-180"],
    "Rotate33Bilinear": ["magick-rotate-33", "vips-rotate-33-bilinear", "gegl-rotate-33-linear"],
    "StretchHorizontalHalf": ["magick-scale-half-width", "vips-shrink-half-width"],
    "StretchVerticalHalf": ["magick-scale-half-height", "vips-shrink-half-height"],
    "BilinearScaleHalf": ["magick-scale-half", "vips-resize-half-linear", "gegl-scale-half-linear"],
    "BilinearScaleDouble": ["magick-resize-triangle-1.5", "vips-resize-1.5-linear"],
    "MotionBlurLinear": ["magick-motion-blur", "gegl-motion-blur-linear"],
    "MotionBlurRotational": ["magick-rotational-blur", "gegl-motion-blur-circular"],
    "MotionBlurZoom": ["gegl-motion-blur-zoom"],
    "Twirl": ["magick-swirl", "gegl-whirl-pinch"],
    "SurfaceWave": ["magick-wave", "gegl-ripple"],
    "Wave": ["magick-wave", "gegl-waves"],
    "Pixelate": ["magick-sample-pixelate", "vips-subsample-zoom", "gegl-pixelize"],
    "PageCurl": [],
}

# Goals beyond "at least as fast as the best peer": (kind, operand, factor)
# ours <= factor * the named peer, or the own work <= factor * a floor.
GOALS = {
    "StretchVerticalHalf": ("peer", "vips-shrink-half-height", 1.5),
    "BilinearScaleHalf": ("peer", "vips-resize-half-linear", 1.5),
    "Rotate90": ("peer", "vips-rot-90", 1.0),
    "Pixelate": ("peer", "vips-subsample-zoom", 1.0),
    "MotionBlurRotational": ("peer", "magick-rotational-blur", 0.2),
    "Twirl": ("peer", "magick-swirl", 1 / 3),
    "SurfaceWave": ("peer", "magick-wave", 1 / 3),
    "Wave": ("peer", "magick-wave", 1 / 3),
    "PageCurl": ("floor", "fresh", 10.0),
}
for name in ["InvertPicture", "GrayScale", "Brightness", "Contrast", "ColorFilter", "Sepia",
             "Blend", "FlipHorizontal", "FlipVertical"]:
    GOALS[name] = ("own", "warm", 2.0)

FLOORS = ["fresh", "warm", "newpicture"]
SLOW_MS = 4000  # operations slower than this are timed in the first rounds only


class Server:
    """One of the timing programs, answering a line per request."""

    def __init__(self, command, env=None):
        self.process = subprocess.Popen(
            command, stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
            text=True, env=env)

    def ask(self, line):
        self.process.stdin.write(line + "\n")
        self.process.stdin.flush()
        answer = self.process.stdout.readline().strip()
        return float(answer) if answer not in ("", "nan", "-nan") else math.nan

    def close(self):
        self.process.stdin.close()
        self.process.wait()


def median(values):
    values = [v for v in values if not math.isnan(v)]
    return statistics.median(values) if values else math.nan


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--ours", required=True)
    parser.add_argument("--plugins", help="the folder of plugins to load (default: the build's)")
    parser.add_argument("--peers")
    parser.add_argument("--out", required=True)
    parser.add_argument("--rounds", type=int, default=5)
    parser.add_argument("--slow-rounds", type=int, default=2)
    parser.add_argument("--core", type=int, default=2, help="the one core every timing runs on")
    parser.add_argument("--second-core", type=int, default=3, help="added for the two-core run")
    parser.add_argument("--side", type=int, default=4096)
    parser.add_argument("--growth-sides", default="1024,2048")
    parser.add_argument("--only", help="comma-separated effects")
    parser.add_argument("--busy", action="store_true", help="note that the machine was shared")
    args = parser.parse_args()

    effects = [e for e in PEERS if not args.only or e in args.only.split(",")]
    one = ["taskset", "-c", str(args.core)]
    two = ["taskset", "-c", f"{args.core},{args.second_core}"]
    plugins = [args.plugins] if args.plugins else []
    ours = Server(one + [args.ours] + plugins)
    ours2 = Server(two + [args.ours] + plugins)
    peers = None
    if args.peers:
        env = dict(os.environ, OMP_NUM_THREADS="1",
                   MAGICK_CONFIGURE_PATH=os.path.join(os.path.dirname(__file__), "magick"))
        peers = Server(one + [args.peers], env)

    side = args.side
    growth = [int(s) for s in args.growth_sides.split(",") if s]
    samples = {}  # key -> [ms]

    def take(key, server, line):
        samples.setdefault(key, []).append(server.ask(line))

    def slow(key):
        return median(samples.get(key, [math.nan])) > SLOW_MS

    started = time.time()
    for r in range(args.rounds):
        timed_peers = set()  # a peer shared by several effects is timed once a round
        for floor in FLOORS:
            take(f"floor/{floor}/{side}", ours, f"floor {floor} {side}")
        for effect in effects:
            # the host's newPicture, ours on one core, each peer, ours on two
            # cores: side by side
            keys = [(f"floor/newpicture/{side}", ours, f"floor newpicture {side}"),
                    (f"ours/{effect}/{side}/1", ours, f"effect {effect} {side} 1")]
            keys += [(f"peer/{p}/{side}", peers, f"peer {p} {side}")
                     for p in PEERS[effect] if peers]
            keys += [(f"two/{effect}/{side}", ours2, f"effect {effect} {side} 2"),
                     (f"two1/{effect}/{side}", ours2, f"effect {effect} {side} 1")]
            keys += [(f"ours/{effect}/{g}/1", ours, f"effect {effect} {g} 1") for g in growth]
            for key, server, line in keys:
                if r >= args.slow_rounds and slow(key):
                    continue
                if key in timed_peers:
                    continue
                if key.startswith("peer/"):
                    timed_peers.add(key)
                take(key, server, line)
                if key.startswith(("ours/", "two")):
                    # what that call spent in the host's newPicture, paired with it
                    take("inside/" + key, server, "inside")
        print(f"round {r + 1} of {args.rounds} done after {time.time() - started:.0f} s",
              file=sys.stderr)
        report(args, effects, samples, side, growth, rounds=r + 1, quiet=r + 1 < args.rounds)

    for s in (ours, ours2, peers):
        if s:
            s.close()


def report(args, effects, samples, side, growth, rounds, quiet):
    """Writes the table and JSON of the rounds so far (a run cut short keeps them).
    Every figure is the best of its samples: on a shared machine the other
    builds only ever add time, and interleaving gave every column the same
    chances of a quiet moment. The JSON keeps every sample and the medians."""
    m = {key: min(v for v in values if not math.isnan(v)) if any(not math.isnan(v) for v in values)
         else math.nan for key, values in samples.items()}
    medians = {key: median(values) for key, values in samples.items()}
    floors = {f: m.get(f"floor/{f}/{side}", math.nan) for f in FLOORS}
    rows = []
    for effect in effects:
        ours = m.get(f"ours/{effect}/{side}/1", math.nan)
        peer_ms = {p: m.get(f"peer/{p}/{side}", math.nan) for p in PEERS[effect]}
        timed = {p: v for p, v in peer_ms.items() if not math.isnan(v)}
        best = min(timed, key=timed.get) if timed else None
        # The effect's own work: each sample less the time that call spent in
        # the host's newPicture for its result (of whatever size), best of all.
        def own_of(key, fallback):
            owns = [t - i for t, i in zip(samples.get(key, []),
                                          samples.get("inside/" + key, []))
                    if not math.isnan(t) and not math.isnan(i)]
            return min(owns) if owns else fallback
        own = own_of(f"ours/{effect}/{side}/1", ours - floors["newpicture"])
        two1 = m.get(f"two1/{effect}/{side}", math.nan)
        two = m.get(f"two/{effect}/{side}", math.nan)
        row = {
            "effect": effect,
            "ours_ms": ours,
            "own_ms": own,
            "peers_ms": peer_ms,
            "best_peer": best,
            "best_peer_ms": timed.get(best, math.nan) if best else math.nan,
            "ratio_to_best_peer": ours / timed[best] if best else math.nan,
            "ratio_to_fresh_copy": ours / floors["fresh"],
            "own_ratio_to_warm_copy": own / floors["warm"],
            "two_cores_ms": two,
            "two_cores_speedup": two1 / two,
            # The host's newPicture runs on the calling thread, and for the
            # larger results it may wait for the system's large pages: the
            # goals on cores and growth are judged on the effect's own work.
            "own_two_cores_speedup": own_of(f"two1/{effect}/{side}", two1)
            / own_of(f"two/{effect}/{side}", two),
        }
        for g in growth:
            row[f"ms_{g}"] = m.get(f"ours/{effect}/{g}/1", math.nan)
            row[f"own_ms_{g}"] = own_of(f"ours/{effect}/{g}/1", row[f"ms_{g}"])
        if growth:
            row["growth"] = ours / row[f"ms_{growth[0]}"]
            row["own_growth"] = own / row[f"own_ms_{growth[0]}"]
        goals = []
        if best:
            goals.append(("ahead of the best peer", row["ratio_to_best_peer"] <= 1.0))
        goal = GOALS.get(effect)
        if goal:
            kind, operand, factor = goal
            if kind == "peer":
                value = ours / m.get(f"peer/{operand}/{side}", math.nan)
                goals.append((f"<= {factor:.2f} x {operand} ({value:.2f})", value <= factor))
            elif kind == "floor":
                value = ours / floors[operand]
                goals.append((f"<= {factor:g} x {operand} copy ({value:.1f})", value <= factor))
            else:
                value = own / floors[operand]
                goals.append((f"own work <= {factor:g} x {operand} copy ({value:.1f})",
                              value <= factor))
        if growth:
            goals.append((f"own growth <= 17 ({row['own_growth']:.1f})", row["own_growth"] <= 17))
        if row["two_cores_ms"] > 100 or ours > 100:
            goals.append((f"own work on 2 cores >= 1.8 x ({row['own_two_cores_speedup']:.2f})",
                          row["own_two_cores_speedup"] >= 1.8))
        row["goals"] = [{"goal": g, "met": bool(met)} for g, met in goals]
        rows.append(row)

    machine = {
        "cpu": cpu_name(),
        "cores": os.cpu_count(),
        "system": platform.platform(),
        "pinned_core": args.core,
        "second_core": args.second_core,
        "rounds": rounds,
        "shared_machine": args.busy,
        "load_average": os.getloadavg(),
        "date": time.strftime("%Y-%m-%d %H:%M UTC", time.gmtime()),
    }
    os.makedirs(args.out, exist_ok=True)
    with open(os.path.join(args.out, "compare.json"), "w") as f:
        json.dump({"machine": machine, "side": side, "floors_ms": floors, "effects": rows,
                   "medians_ms": medians, "samples_ms": samples}, f, indent=1, default=str)
    table = markdown(machine, side, floors, rows, growth)
    with open(os.path.join(args.out, "compare.md"), "w") as f:
        f.write(table)
    if not quiet:
        print(table)


def cpu_name():
    try:
        with open("/proc/cpuinfo") as f:
            for line in f:
                if line.startswith("model name"):
                    return line.split(":", 1)[1].strip()
    except OSError:
        pass
    return platform.processor()


def fmt(v, digits=0):
    return "–" if v is None or (isinstance(v, float) and math.isnan(v)) else f"{v:.{digits}f}"


def markdown(machine, side, floors, rows, growth):
    lines = [
        f"{side} x {side} pixels, 32 bits; best of {machine['rounds']} interleaved rounds on "
        f"one pinned core (core {machine['pinned_core']}) of {machine['cpu']}, "
        f"{machine['cores']} cores, {machine['date']}"
        + (" (a shared machine, busy with other builds: figures are noisy)"
           if machine["shared_machine"] else "") + ".",
        "",
        f"Floors: fresh copy {fmt(floors['fresh'], 1)} ms, warm copy {fmt(floors['warm'], 1)} ms,"
        f" the host's newPicture {fmt(floors['newpicture'], 1)} ms.",
        "",
        "| effect | ours ms | own ms | best peer | peer ms | ours / peer | own / warm | "
        "ours / fresh | 2 cores | growth | goals |",
        "|---|---:|---:|---|---:|---:|---:|---:|---:|---:|---|",
    ]
    for r in rows:
        goals = "; ".join(("met: " if g["met"] else "NOT met: ") + g["goal"] for g in r["goals"])
        lines.append(
            f"| {r['effect']} | {fmt(r['ours_ms'])} | {fmt(r['own_ms'])} | "
            f"{r['best_peer'] or '(none)'} | {fmt(r['best_peer_ms'])} | "
            f"{fmt(r['ratio_to_best_peer'], 2)} | {fmt(r['own_ratio_to_warm_copy'], 1)} | "
            f"{fmt(r['ratio_to_fresh_copy'], 1)} | {fmt(r['own_two_cores_speedup'], 2)}x | "
            f"{fmt(r.get('own_growth'), 1)} | {goals} |")
    lines.append("")
    lines.append("own: ours minus the time the call spent in the host's newPicture; 2 cores: own "
                 "work on one thread over own work on two threads on two pinned cores; growth: own "
                 f"work at {side} over own work at {growth[0] if growth else '–'} (the JSON also "
                 "keeps both figures with newPicture).")
    return "\n".join(lines) + "\n"


if __name__ == "__main__":
    main()
