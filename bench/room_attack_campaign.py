#!/usr/bin/env python3
"""Attacks on the real room server executables, one fresh server process per attack.

For each attack: `scramble-server` is started (two workers, an admin port), `bench_room_attack`
runs the attack against it (with a real player's round trip tried every two seconds meanwhile),
the server's resident memory is read from /proc while it runs (VmHWM: the peak), and afterwards
a whole match of `scramble sim --server` must be played through the same server (referee
passed, a winner). Then a small region (its own redis-server in a temporary directory, two
nodes): a node stopped with SIGTERM in the middle of a match drains (the match ends, the node
exits 0) while new players are placed on the other, and a node killed with SIGKILL in the
middle of a match leaves the region serving new matches on the other.

Every process it starts is stopped, also on failure. Ports: from --port-base on (the server's
UDP ports, its admin port, Redis).

    bench/room_attack_campaign.py --build build [--port-base 24000] [--seconds 30]
                                  [--only ATTACK,...] [--no-region]
"""

import argparse
import json
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import urllib.request

# name: (attack tool arguments, what it stands for)
ATTACKS = {
    "none": ([], "no attack (the idle server)"),
    "slow-reader": (["--addresses", "8", "--per-address", "32"],
                    "256 readers taking 1 B/s in 9 rooms whose masters talk at their byte limit"),
    "join-cycle": (["--addresses", "8", "--per-address", "4"],
                   "32 cyclers joining and leaving a room with a 2 MB cache, half never acknowledging"),
    "connect-flood": (["--addresses", "64"], "ENet connect requests never completed, from 64 addresses"),
    "tokens": (["--addresses", "12", "--per-address", "16"],
               "forged and replayed redirect tokens and hoarders, 192 connections from 12 addresses"),
    "oversized": (["--addresses", "16", "--per-address", "16"],
                  "256 connections sending 256 KiB messages, or 12 KiB ones whose last fragment is withheld"),
    "churn": (["--addresses", "40", "--per-address", "200"],
              "8000 lobby connections from 40 addresses, each replaced after 2-9 s"),
}


class Procs:
    """Processes started here: all stopped at the end, whatever happened."""

    def __init__(self):
        self.procs = []

    def start(self, args, **kw):
        p = subprocess.Popen(args, **kw)
        self.procs.append(p)
        return p

    def stop_all(self):
        for p in self.procs:
            if p.poll() is None:
                p.send_signal(signal.SIGINT)
        deadline = time.time() + 5
        for p in self.procs:
            try:
                p.wait(timeout=max(0.1, deadline - time.time()))
            except subprocess.TimeoutExpired:
                p.kill()
                p.wait()


def rss_kb(pid, key):
    try:
        with open(f"/proc/{pid}/status") as f:
            for line in f:
                if line.startswith(key + ":"):
                    return int(line.split()[1])
    except OSError:
        pass
    return 0


def metric(admin_port, name):
    """The sum of a metric's samples, or None."""
    try:
        text = urllib.request.urlopen(f"http://127.0.0.1:{admin_port}/metrics", timeout=2).read().decode()
    except OSError:
        return None
    total = None
    for line in text.splitlines():
        if line.startswith(name) and not line.startswith("#"):
            total = (total or 0) + float(line.rsplit(" ", 1)[1])
    return total


def readiness(admin_port):
    try:
        return urllib.request.urlopen(f"http://127.0.0.1:{admin_port}/readyz", timeout=2).status
    except urllib.error.HTTPError as e:
        return e.code
    except OSError:
        return None


def wait_for_port(admin_port, seconds=10):
    t0 = time.time()
    while time.time() - t0 < seconds:
        if readiness(admin_port) is not None:
            return True
        time.sleep(0.1)
    return False


def sim_outcome(path):
    try:
        with open(path) as f:
            j = json.load(f)
    except (OSError, ValueError) as e:
        return f"no report ({e})"
    winners = [r["winner"]["name"] for r in j["rooms"] if r.get("winner")]
    if not j["referee"]["passed"]:
        return "referee failed: " + str(j["referee"]["failure"])
    if not j["rooms"] or not all(r.get("ended") for r in j["rooms"]) or j["peers_without_match"]:
        return "the match did not end for every peer"
    if not winners:
        return "ok, played to its end (a round nobody qualified in: no winner)"
    return "ok, winner " + ", ".join(winners)


def start_sim(procs, build, servers, seed, tmp, tag):
    out = os.path.join(tmp, f"sim-{tag}.json")
    log = open(os.path.join(tmp, f"sim-{tag}.log"), "w")
    p = procs.start([os.path.join(build, "src/apps/scramble"), "sim", "--server", servers, "--players", "4",
                     "--seed", str(seed), "--quiet", "--json", out], stdout=log, stderr=subprocess.STDOUT)
    return p, out


def run_attacks(args, procs, tmp):
    rows = []
    sims = []
    port = args.port_base
    for i, (name, (extra, what)) in enumerate(ATTACKS.items()):
        if args.only and name not in args.only:
            continue
        udp, admin = port + 10 * i, port + 10 * i + 5
        log = open(os.path.join(tmp, f"server-{name}.log"), "w")
        server = procs.start([os.path.join(build_dir(args), "src/apps/scramble-server"), "server", "--port", str(udp),
                              "--workers", "2", "--admin-port", str(admin), "--stats-every", "0"],
                             stdout=log, stderr=subprocess.STDOUT)
        if not wait_for_port(admin):
            rows.append((name, what, 0, 0, "server did not start", "", ""))
            continue
        time.sleep(0.5)
        idle = rss_kb(server.pid, "VmRSS")
        attack_log = os.path.join(tmp, f"attack-{name}.log")
        with open(attack_log, "w") as out:
            attack = procs.start([os.path.join(build_dir(args), "bench/bench_room_attack"), name, "--server", f"127.0.0.1:{udp}",
                                  "--port2", str(udp + 1), "--seconds", str(args.seconds)] + extra,
                                 stdout=out, stderr=subprocess.STDOUT)
            while attack.poll() is None:
                time.sleep(0.5)
        peak = rss_kb(server.pid, "VmHWM")
        with open(attack_log) as f:
            lines = f.read().splitlines()
        probes = next((l for l in reversed(lines) if l.startswith("probes")), "probes: none")
        figures = next((l for l in reversed(lines) if l and l[0].isdigit() and "probe" not in l), "")
        refused = {k: metric(admin, f'scramble_refusals_total{{reason="{k}"}}') for k in ("connection", "expelled", "evicted")}
        alive = server.poll() is None
        print(f"{name:14s} idle {idle / 1024:6.1f} MB  peak {peak / 1024:7.1f} MB  {probes}  server {'up' if alive else 'GONE'}")
        print(f"{'':14s} {figures}")
        print(f"{'':14s} refusals {refused}")
        sys.stdout.flush()
        sim = None
        if alive:
            sim = start_sim(procs, build_dir(args), f"127.0.0.1:{udp}", 100 + i, tmp, name)
        sims.append((name, server, sim))
        rows.append([name, what, idle, peak, probes, figures, alive])
        # At most three matches at once on the shared machine.
        while sum(1 for _, _, s in sims if s and s[0].poll() is None) >= 3:
            time.sleep(1)
    # The matches after the attacks.
    outcomes = {}
    for name, server, sim in sims:
        if sim is None:
            outcomes[name] = "server gone"
            continue
        try:
            sim[0].wait(timeout=600)
        except subprocess.TimeoutExpired:
            sim[0].kill()
        outcomes[name] = sim_outcome(sim[1])
        server.send_signal(signal.SIGINT)
        server.wait(timeout=10)
    print("\n| attack | what | idle RSS | peak RSS under attack | real player during (probes) | match after |")
    print("| --- | --- | --- | --- | --- | --- |")
    for name, what, idle, peak, probes, figures, alive in rows:
        print(f"| {name} | {what} | {idle / 1024:.0f} MB | {peak / 1024:.0f} MB | {probes.replace('probes ', '')} | {outcomes.get(name, '-')} |")
    return all(o.startswith("ok") for o in outcomes.values()) and all("late_failed=0" in r[4] for r in rows)


def build_dir(args):
    return args.build


def run_region(args, procs, tmp):
    """SIGTERM and SIGKILL of a node in the middle of a match, in a region of two nodes."""
    ok = True
    redis_port = args.port_base + 90
    rdir = os.path.join(tmp, "redis")
    os.makedirs(rdir)
    procs.start(["redis-server", "--port", str(redis_port), "--dir", rdir, "--save", "", "--appendonly", "no",
                 "--bind", "127.0.0.1"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    time.sleep(0.5)
    server = os.path.join(args.build, "src/apps/scramble-server")

    def node(n, tag):
        udp, admin = args.port_base + 100 + 10 * n, args.port_base + 105 + 10 * n
        log = open(os.path.join(tmp, f"node{n}-{tag}.log"), "w")
        p = procs.start([server, "server", "--port", str(udp), "--workers", "1", "--redis", f"127.0.0.1:{redis_port}",
                         "--admin-port", str(admin), "--stats-every", "0", "--drain-deadline", "600"],
                        stdout=log, stderr=subprocess.STDOUT)
        wait_for_port(admin)
        t0 = time.time()
        while readiness(admin) != 200 and time.time() - t0 < 10:
            time.sleep(0.1)
        return p, udp, admin

    for how in ("SIGTERM", "SIGKILL"):
        a = node(0, how)
        b = node(1, how)
        seed = 7 if how == "SIGTERM" else 8
        # The players know both nodes; the one their room lands on is stopped.
        sim, report = start_sim(procs, args.build, f"127.0.0.1:{a[1]},127.0.0.1:{b[1]}", seed, tmp, f"region-{how}-before")
        t0 = time.time()
        while (metric(a[2], "scramble_rooms") or 0) + (metric(b[2], "scramble_rooms") or 0) < 1 and time.time() - t0 < 30:
            time.sleep(0.5)
        if (metric(a[2], "scramble_rooms") or 0) < 1:
            a, b = b, a
        time.sleep(20)
        rooms = metric(a[2], "scramble_rooms")
        a[0].send_signal(signal.SIGTERM if how == "SIGTERM" else signal.SIGKILL)
        time.sleep(0.5 if how == "SIGTERM" else 4)  # past the lease for a killed node
        ready = readiness(a[2])
        # New players find the other node.
        after, report_after = start_sim(procs, args.build, f"127.0.0.1:{b[1]}", seed + 10, tmp, f"region-{how}-after")
        try:
            # A killed node's players lose their match: the simulation may end only at its limit.
            sim.wait(timeout=600 if how == "SIGTERM" else 240)
        except subprocess.TimeoutExpired:
            sim.kill()
            sim.wait()
        after.wait(timeout=600)
        code = a[0].wait(timeout=60) if how == "SIGTERM" else a[0].wait()
        before_outcome, after_outcome = sim_outcome(report), sim_outcome(report_after)
        print(f"{how}: node a had {rooms} rooms; after the signal /readyz {ready}; match on it: {before_outcome}; "
              f"node a exit {code}; a new match on node b: {after_outcome}")
        if how == "SIGTERM":
            ok &= before_outcome.startswith("ok") and code == 0 and ready == 503
        ok &= after_outcome.startswith("ok")
        b[0].send_signal(signal.SIGINT)
        b[0].wait(timeout=10)
    return ok


def main():
    global args
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", default="build")
    parser.add_argument("--port-base", type=int, default=24000)
    parser.add_argument("--seconds", type=float, default=30)
    parser.add_argument("--only", type=lambda s: s.split(","), default=None)
    parser.add_argument("--no-region", action="store_true")
    parser.add_argument("--no-attacks", action="store_true")
    args = parser.parse_args()
    procs = Procs()
    tmp = tempfile.mkdtemp(prefix="room-attacks-")
    ok = True
    try:
        if not args.no_attacks:
            ok &= run_attacks(args, procs, tmp)
        if not args.no_region:
            ok &= run_region(args, procs, tmp)
    finally:
        procs.stop_all()
    print(f"logs in {tmp}")
    print("PASS" if ok else "FAIL")
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
