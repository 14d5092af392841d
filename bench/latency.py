#!/usr/bin/env python3
"""Input to picture, and start to the main screen, in the window and in the page.

The window runs on a virtual X display (Xvfb) with bench/latency/preload.cpp in front of SDL:
it timestamps each key-down and button press SDL hands the program and each present of the
window's surface. xdotool types and clicks. An action's latency is the time from its input event
to the last present that followed it (within 250 ms, before the next input): the picture once
the program's drawing for the event is done. A click counts from its release, which the program
waits for before it acts. Start is exec to the last present before any input
(the settled main screen).

The page is measured the same way in headless Chromium (tests/web/page_latency.mjs): the input
event's own timestamp against the canvas's putImageData calls; its start is the navigation
start to the settled main screen.

  bench/latency.py [--build build] [--web build-web/torv2util.html] [--runs 40] [--starts 20]

Targets: each action at most 8 ms median and 16.7 ms at the 95th percentile; start at most
100 ms median in the window, 300 ms in the page. Needs Xvfb and xdotool (Debian: xvfb,
xdotool); the page needs Chromium and tests/web/node_modules (npm ci in tests/web).
"""
import argparse
import os
import shutil
import subprocess
import sys
import tempfile
import time

ACTION_TARGET_MEDIAN_MS = 8.0
ACTION_TARGET_P95_MS = 16.7
START_TARGET_WINDOW_MS = 100.0
START_TARGET_PAGE_MS = 300.0
SETTLE_S = 0.25  # after each action, before the next input
WINDOW_AFTER_MS = 250.0
SCALE = 2

SYM_V, SYM_RETURN, SYM_DOWN = ord("v"), 13, 0x40000051


def percentile(values, fraction):
    ordered = sorted(values)
    rank = max(0, min(len(ordered) - 1, int(round(fraction * len(ordered) + 0.5)) - 1))
    return ordered[rank]


def row(name, values, median_target, p95_target=None):
    if not values:
        return f"{name:<34} {'no samples':>10}"
    median, p95 = percentile(values, 0.5), percentile(values, 0.95)
    met = median <= median_target and (p95_target is None or p95 <= p95_target)
    target = f"<= {median_target:g}" + (f" / {p95_target:g}" if p95_target else "")
    return (f"{name:<34} {len(values):>4} {median:>9.1f} {p95:>9.1f} {min(values):>7.1f}-{max(values):<7.1f}"
            f" {target:>15}  {'met' if met else 'MISSED'}")


HEADER = f"{'action':<34} {'n':>4} {'median':>9} {'p95':>9} {'range (ms)':>15} {'target':>15}"


def read_log(path):
    events = []
    with open(path) as log:
        for line in log:
            parts = line.split()
            if len(parts) >= 2:
                events.append((parts[0], int(parts[1]), parts[2:]))
    return events


def latency_at(events, i):
    """ms from input i to the last present after it (within WINDOW_AFTER_MS, before the next input)."""
    ns = events[i][1]
    last = None
    for kind, ns2, _ in events[i + 1:]:
        if kind == "input" or (ns2 - ns) / 1e6 > WINDOW_AFTER_MS:
            break
        last = ns2
    return None if last is None else (last - ns) / 1e6


def classify(events, runs):
    """The window's inputs in the order window_actions sends them, by action."""
    keys = [(i, int(e[2][1])) for i, e in enumerate(events) if e[0] == "input" and e[2][0] == "key"]
    plain = [(i, sym) for i, sym in keys if not 0x400000E0 <= sym <= 0x400000E7]  # no modifier keys
    last_return = max(i for i, sym in plain if sym == SYM_RETURN)
    picked = {"menu (Alt-V)": [i for i, sym in plain if sym == SYM_V][:runs],
              # The program opens the menu when the button is let go: from the release.
              "menu (click)": [i for i, e in enumerate(events) if e[0] == "input" and e[2][0] == "release"],
              "message box (Enter)": [i for n, (i, sym) in enumerate(plain)
                                      if sym == SYM_RETURN and n > 0 and plain[n - 1][1] == SYM_DOWN
                                      and i < last_return],  # the last one opens the viewer
              "viewer line (Down)": [i for i, sym in plain if sym == SYM_DOWN and i > last_return]}
    return {name: [ms for ms in (latency_at(events, i) for i in found) if ms is not None]
            for name, found in picked.items()}


class Display:
    """A virtual X display, and a session bus as a desktop has one: without it SDL's start spends
    some 25 ms looking for dbus-launch to start one."""

    def __init__(self, work):
        read, write = os.pipe()
        self.xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write), "-screen", "0", "1600x1200x24",
                                      "-nolisten", "tcp"], pass_fds=(write,), stdout=subprocess.DEVNULL,
                                     stderr=subprocess.DEVNULL)
        os.close(write)
        with os.fdopen(read) as numbers:
            self.name = ":" + numbers.readline().strip()
        self.bus = None
        self.bus_address = None
        if shutil.which("dbus-daemon"):
            self.bus = subprocess.Popen(["dbus-daemon", "--session", "--nofork", "--print-address=1"],
                                        stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
            self.bus_address = self.bus.stdout.readline().strip()

    def environment(self):
        env = {"DISPLAY": self.name}
        if self.bus_address:
            env["DBUS_SESSION_BUS_ADDRESS"] = self.bus_address
        return env

    def close(self):
        for process in (self.bus, self.xvfb):
            if process:
                process.terminate()
                process.wait()


class WindowRun:
    """One run of the program in a window with the preload's log."""

    def __init__(self, args, display, work, log):
        env = dict(os.environ, SDL_AUDIODRIVER="dummy", TORV2_LATENCY_LOG=log, LD_PRELOAD=args.preload,
                   XDG_DATA_HOME=os.path.join(work, "data"), **display.environment())
        self.log = log
        command = [args.program, "--no-config", "--scale", str(SCALE), "--disk", os.path.join(work, "disk"),
                   "--drive", "C=" + os.path.join(work, "c")]
        self.exec_ns = time.clock_gettime_ns(time.CLOCK_REALTIME)
        self.process = subprocess.Popen(command, env=env, cwd=work, stdout=subprocess.DEVNULL,
                                        stderr=subprocess.DEVNULL)
        self.env = env
        self.window = None

    def find_window(self):
        for _ in range(200):
            out = subprocess.run(["xdotool", "search", "--name", "^TORV2 Drivers Utility$"], env=self.env,
                                 capture_output=True, text=True).stdout.split()
            if out:
                self.window = out[0]
                return
            time.sleep(0.05)
        raise RuntimeError("no window")

    def xdo(self, *words):
        subprocess.run(["xdotool", *words], env=self.env, check=True)

    def key(self, *keys):
        for k in keys:
            self.xdo("key", "--window", self.window, k)
            time.sleep(0.05)

    def stop(self):
        self.process.terminate()
        self.process.wait()


def window_start(args, display, work):
    """Exec to the settled main screen, ms, over args.starts runs."""
    times = []
    for n in range(args.starts):
        log = os.path.join(work, f"start{n}.log")
        run = WindowRun(args, display, work, log)
        time.sleep(1.5)
        run.stop()
        presents = [ns for kind, ns, _ in read_log(log) if kind == "present"]
        if presents:
            times.append((presents[-1] - run.exec_ns) / 1e6)
    return times


def window_actions(args, display, work):
    log = os.path.join(work, "actions.log")
    run = WindowRun(args, display, work, log)
    try:
        run.find_window()
        run.xdo("windowfocus", "--sync", run.window)
        time.sleep(1.5)
        for _ in range(args.runs):  # VIEW by its Alt key, closed with Esc
            run.key("alt+v")
            time.sleep(SETTLE_S)
            run.key("Escape")
            time.sleep(SETTLE_S)
        for _ in range(args.runs):  # VIEW by a click on its button, closed with Esc
            run.xdo("mousemove", "--window", run.window, str(60 * SCALE), str(50 * SCALE), "click", "1")
            time.sleep(SETTLE_S)
            run.key("Escape")
            time.sleep(SETTLE_S)
        for _ in range(args.runs):  # COPY, a future application's row: Enter opens the message box
            run.key("alt+c", *["Down"] * 9)
            time.sleep(SETTLE_S)
            run.key("Return")
            time.sleep(SETTLE_S)
            run.key("Escape")
            time.sleep(SETTLE_S)
        run.key("alt+v", "Return", *["Down"] * 5, "Return")  # the viewer on WP\README (131 lines)
        time.sleep(0.5)
        for _ in range(args.runs):
            run.key("Down")
            time.sleep(SETTLE_S)
    finally:
        run.stop()
    return classify(read_log(log), args.runs)


def page_figures(args):
    script = os.path.join(args.source, "tests", "web", "page_latency.mjs")
    if not args.web or not os.path.exists(args.web):
        return None, "no page (build it with tools/build_web.sh, or give --web)"
    if not os.path.isdir(os.path.join(args.source, "tests", "web", "node_modules")):
        return None, "no tests/web/node_modules (npm ci in tests/web)"
    out = subprocess.run(["node", script, "--page", os.path.abspath(args.web), "--runs", str(args.runs),
                          "--starts", str(args.starts)], capture_output=True, text=True)
    if out.returncode != 0:
        return None, "page harness failed: " + out.stderr.strip()[-400:]
    figures = {}
    for line in out.stdout.splitlines():
        name, _, values = line.partition(":")
        if values.strip():
            figures[name.strip()] = [float(v) for v in values.split()]
        else:
            figures[name.strip()] = []
    return figures, None


def main():
    source = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", default=os.path.join(source, "build"))
    parser.add_argument("--web", default=os.path.join(source, "build-web", "torv2util.html"))
    parser.add_argument("--runs", type=int, default=40)
    parser.add_argument("--starts", type=int, default=20)
    parser.add_argument("--program", help="another torv2util to measure (default: BUILD/torv2util)")
    parser.add_argument("--preload", help="the probe (default: BUILD/bench/torv2_latency_preload.so)")
    parser.add_argument("--no-page", action="store_true")
    parser.add_argument("--no-window", action="store_true")
    parser.add_argument("--verbose", action="store_true", help="every sample")
    args = parser.parse_args()
    args.source = source
    args.program = os.path.abspath(args.program or os.path.join(args.build, "torv2util"))
    args.preload = os.path.abspath(args.preload or os.path.join(args.build, "bench", "torv2_latency_preload.so"))

    print(HEADER)
    if not args.no_window:
        for tool in ("Xvfb", "xdotool"):
            if not shutil.which(tool):
                print(f"latency: {tool} is not installed", file=sys.stderr)
                return 77
        work = tempfile.mkdtemp(prefix="torv2-latency-")
        try:
            shutil.copytree(os.path.join(source, "disk"), os.path.join(work, "disk"))
            os.makedirs(os.path.join(work, "c"))
            display = Display(work)
            try:
                starts = window_start(args, display, work)
                actions = window_actions(args, display, work)
            finally:
                display.close()
        finally:
            shutil.rmtree(work, ignore_errors=True)
        print(row("window: start to main screen", starts, START_TARGET_WINDOW_MS))
        if args.verbose:
            for name, values in actions.items():
                print(name, " ".join(f"{v:.1f}" for v in sorted(values)))
        for name, values in actions.items():
            print(row("window: " + name, values, ACTION_TARGET_MEDIAN_MS, ACTION_TARGET_P95_MS))
    if not args.no_page:
        figures, problem = page_figures(args)
        if problem:
            print(f"page: {problem}")
        else:
            print(row("page: start to main screen", figures.get("start", []), START_TARGET_PAGE_MS))
            for name in ("menu (Alt-V)", "menu (click)", "message box (Enter)", "viewer line (Down)"):
                print(row("page: " + name, figures.get(name, []), ACTION_TARGET_MEDIAN_MS, ACTION_TARGET_P95_MS))
            if args.verbose:
                for name, values in figures.items():
                    print(name, " ".join(f"{v:.1f}" for v in sorted(values)))
    return 0


if __name__ == "__main__":
    sys.exit(main())
