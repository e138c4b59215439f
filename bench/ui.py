"""The window's responsiveness under its own Xvfb with Mesa's software OpenGL: time from process
start to the first frame shown, CPU use and resident memory of the idle window, frame delays while
a 1 GiB upload arrives over loopback and the transfer card follows it, and the time from choosing
a theme to the repainted frame. Every figure comes with the machine's CPU pressure, since the
software renderer shares the CPU with everything else.

The program writes its frame times when BEAMLET_FRAME_LOG names a file (frames, theme changes and
progress steps on the monotonic clock) and its event-loop lateness when BEAMLET_LOOP_PROBE does;
both are written when it quits."""

import argparse
import os
import shutil
import signal
import socket
import subprocess
import sys
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import benchlib  # noqa: E402

STARTS = 10
IDLE_S = 10.0
UPLOAD_SIZE = 1 << 30

# Where the controls are, in the window's logical pixels at 1280 x 720 (scale 1): the top bar's
# "Customize Theme" button, and the theme picker's cards, first to last.
CUSTOMIZE_THEME = (1204, 28)
THEME_CARDS_X = 640
THEME_CARD_Y = {"Cyber Indigo": 445, "Royal Azure": 518, "Emerald Onyx": 591, "Nebula Violet": 664}


def cpu_pressure():
    try:
        with open("/proc/pressure/cpu") as f:
            return f.readline().split(" ", 1)[1].strip()
    except OSError:
        return "not available"


class Xvfb:
    def __init__(self):
        read, write = os.pipe()
        self.proc = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write), "-screen", "0", "1920x1080x24", "-nolisten", "tcp"],
            pass_fds=(write,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write)
        with os.fdopen(read) as f:
            number = f.readline().strip()
        if not number:
            raise RuntimeError("Xvfb did not start")
        self.display = ":" + number

    def stop(self):
        self.proc.terminate()
        self.proc.wait()


class Window:
    """The program with its window, on free loopback ports, in its own home."""

    def __init__(self, exe, home, display, loop_probe=False):
        runtime = os.path.join(home, "run")
        os.makedirs(runtime, mode=0o700, exist_ok=True)
        self.http_port = benchlib.free_port()
        env = benchlib.beamlet_environment(home, self.http_port,
                                           benchlib.free_port(socket.SOCK_DGRAM))
        self.frame_log = os.path.join(home, "frames.log")
        self.loop_log = os.path.join(home, "loop.log")
        env.update({
            "DISPLAY": display,
            "QT_QPA_PLATFORM": "xcb",
            "LIBGL_ALWAYS_SOFTWARE": "1",
            "QT_SCALE_FACTOR": "1",
            "XDG_RUNTIME_DIR": runtime,
            "BEAMLET_FRAME_LOG": self.frame_log,
        })
        if loop_probe:
            env["BEAMLET_LOOP_PROBE"] = self.loop_log
        self.started = time.monotonic()
        self.proc = subprocess.Popen([exe], env=env, stdin=subprocess.DEVNULL,
                                     stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        self.lines = []
        self._shown = threading.Event()
        threading.Thread(target=self._read, daemon=True).start()
        if not self._shown.wait(60):
            self.stop()
            raise RuntimeError("no window:\n" + "".join(self.lines))

    def _read(self):
        for line in self.proc.stdout:
            self.lines.append(line)
            if "Window shown." in line:
                self._shown.set()

    def stop(self):
        """Quits the program and returns its frame log: (kind, monotonic seconds) pairs."""
        if self.proc.poll() is None:
            self.proc.send_signal(signal.SIGTERM)
            try:
                self.proc.wait(30)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait()
        events = []
        if os.path.exists(self.frame_log):
            with open(self.frame_log) as f:
                for line in f:
                    kind, us = line.split()
                    events.append((kind, int(us) / 1e6))
        return events

    def loop_lateness_ms(self, start_wall, end_wall):
        late = []
        if os.path.exists(self.loop_log):
            with open(self.loop_log) as f:
                for line in f:
                    wall_ms, late_us = (int(v) for v in line.split())
                    if start_wall * 1000 <= wall_ms <= end_wall * 1000:
                        late.append(late_us / 1000.0)
        return late


def xdotool(display, *args):
    env = dict(os.environ, DISPLAY=display)
    subprocess.run(["xdotool"] + list(args), env=env, check=True)


def software_renderer_kib(pid):
    """Resident pages of Mesa's software OpenGL (its driver and the LLVM it compiles shaders
    with): the part of the window's memory that a GPU driver replaces."""
    total = 0
    counting = False
    with open("/proc/%d/smaps" % pid) as f:
        for line in f:
            fields = line.split()
            if "-" in fields[0] and len(fields) >= 5:
                path = fields[5] if len(fields) > 5 else ""
                name = os.path.basename(path)
                counting = name.startswith("libLLVM") or "/dri/" in path
            elif counting and fields[0] == "Rss:":
                total += int(fields[1])
    return total


def frames_between(events, start, end):
    return [t for kind, t in events if kind == "F" and start <= t <= end]


def measure_start(exe, workdir, display):
    """The first start is cold (no shader caches in the home yet); the others are warm, as every
    start after the first is for a user."""
    home = os.path.join(workdir, "start")
    shutil.rmtree(home, ignore_errors=True)
    times = []
    for i in range(STARTS + 1):
        window = Window(exe, home, display)
        events = window.stop()
        frames = [t for kind, t in events if kind == "F"]
        if not frames:
            raise RuntimeError("no frame logged")
        times.append(frames[0] - window.started)
    return times


def choose_theme(display, name):
    """Opens the theme picker and picks a theme with the pointer, as a user does. Returns the
    moment of the click that chose it."""
    xdotool(display, "mousemove", str(10 + CUSTOMIZE_THEME[0]), str(10 + CUSTOMIZE_THEME[1]),
            "click", "1")
    time.sleep(1.0)  # the sheet rises
    xdotool(display, "mousemove", str(10 + THEME_CARDS_X), str(10 + THEME_CARD_Y[name]))
    time.sleep(0.3)
    chosen = time.monotonic()
    xdotool(display, "click", "1")
    return chosen


def theme_figures(events, chosen):
    """First frame after the theme changed, and the frame that ends the colour transition (the
    last of the burst of frames that follows), both from the click (which includes starting
    xdotool), and the transition alone, from the change to its last frame."""
    changes = [t for kind, t in events if kind == "T" and t >= chosen]
    if not changes:
        raise RuntimeError("the theme did not change")
    frames = frames_between(events, changes[0], changes[0] + 5.0)
    if not frames:
        raise RuntimeError("no frame after the theme change")
    settled = frames[0]
    for t in frames[1:]:
        if t - settled > 0.1:
            break
        settled = t
    return frames[0] - chosen, settled - chosen, settled - changes[0]


def upload_figures(events, start, end):
    frames = frames_between(events, start, end)
    intervals = [(b - a) * 1000 for a, b in zip(frames, frames[1:])]
    # How long each progress step waited for the frame that shows it.
    delays = []
    steps = [t for kind, t in events if kind == "P" and start <= t <= end]
    index = 0
    for step in steps:
        while index < len(frames) and frames[index] < step:
            index += 1
        if index < len(frames):
            delays.append((frames[index] - step) * 1000)
    return intervals, delays, len(steps)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--beamlet", required=True)
    parser.add_argument("--workdir", required=True)
    args = parser.parse_args()
    os.makedirs(args.workdir, exist_ok=True)
    source = os.path.join(args.workdir, "upload.bin")
    benchlib.write_random_file(source, UPLOAD_SIZE)

    xvfb = Xvfb()
    try:
        print("CPU pressure at start: %s" % cpu_pressure(), flush=True)
        starts = measure_start(args.beamlet, args.workdir, xvfb.display)
        start_pressure = cpu_pressure()

        # The event-loop probe wakes the loop every 5 ms, so the idle window runs without it.
        window = Window(args.beamlet, os.path.join(args.workdir, "start"), xvfb.display)
        time.sleep(2.0)  # let the first frames and the server start settle
        cpu_before = benchlib.cpu_seconds(window.proc.pid)
        time.sleep(IDLE_S)
        idle_cpu = (benchlib.cpu_seconds(window.proc.pid) - cpu_before) / IDLE_S * 100
        idle_pressure = cpu_pressure()
        rss_mib = benchlib.proc_status_kib(window.proc.pid, "VmRSS") / 1024.0
        renderer_mib = software_renderer_kib(window.proc.pid) / 1024.0

        # Before the upload: its notification would cover the lowest theme card.
        chosen = choose_theme(xvfb.display, "Nebula Violet")
        time.sleep(1.5)
        theme_pressure = cpu_pressure()
        theme_events = window.stop()

        window = Window(args.beamlet, os.path.join(args.workdir, "start"), xvfb.display,
                        loop_probe=True)
        time.sleep(2.0)

        upload_start = time.monotonic()
        upload_wall = time.time()
        result = subprocess.run(
            ["curl", "-sS", "-o", "/dev/null", "-w", "%{http_code}", "-H", "Expect:",
             "-H", "x-file-name: big.bin", "-X", "POST", "-T", source,
             "http://127.0.0.1:%d/upload" % window.http_port],
            capture_output=True, text=True)
        upload_end = time.monotonic()
        upload_wall_end = time.time()
        upload_pressure = cpu_pressure()
        if result.stdout != "200":
            raise RuntimeError("upload answered %s %s" % (result.stdout, result.stderr))
        time.sleep(1.0)
        events = window.stop()
        loop_late = window.loop_lateness_ms(upload_wall, upload_wall_end)
    finally:
        xvfb.stop()

    first_theme_frame, settled_theme_frame, transition = theme_figures(theme_events, chosen)
    intervals, delays, steps = upload_figures(events, upload_start, upload_end)
    seconds = upload_end - upload_start
    warm = starts[1:]

    def verdict(ok):
        return "ok" if ok else "MISSED"

    rows = [
        ("first frame after start (median of %d)" % STARTS,
         "%.0f ms (%.0f–%.0f)" % (benchlib.median(warm) * 1000, min(warm) * 1000,
                                  max(warm) * 1000),
         "<= 1000 ms", verdict(benchlib.median(warm) <= 1.0), start_pressure),
        ("first frame after a cold start (no shader caches)", "%.0f ms" % (starts[0] * 1000),
         "", "", start_pressure),
        ("CPU while idle for %.0f s" % IDLE_S, "%.2f %%" % idle_cpu, "<= 1 %",
         verdict(idle_cpu <= 1.0), idle_pressure),
        ("resident memory, window shown", "%.0f MiB" % rss_mib, "<= 150 MiB",
         verdict(rss_mib <= 150), idle_pressure),
        ("of which the software renderer's code (libLLVM, Mesa's driver)",
         "%.0f MiB" % renderer_mib, "", "", idle_pressure),
        ("frame for a progress step, 1 GiB upload (p99 / max)",
         "%.1f / %.1f ms" % (benchlib.percentile(delays, 99), max(delays, default=0)),
         "<= 50 ms", verdict(max(delays, default=0) <= 50), upload_pressure),
        ("frame intervals during the upload (p99 / max)",
         "%.1f / %.1f ms" % (benchlib.percentile(intervals, 99), max(intervals, default=0)),
         "", "", upload_pressure),
        ("event-loop lateness during the upload (p99 / max)",
         "%.1f / %.1f ms" % (benchlib.percentile(loop_late, 99), max(loop_late, default=0)),
         "", "", upload_pressure),
        ("theme chosen to first repainted frame", "%.0f ms" % (first_theme_frame * 1000), "",
         "", theme_pressure),
        ("theme chosen to transition's last frame", "%.0f ms" % (settled_theme_frame * 1000),
         "<= 250 ms", verdict(settled_theme_frame <= 0.25), theme_pressure),
        ("of which the transition itself", "%.0f ms" % (transition * 1000), "", "",
         theme_pressure),
    ]
    print()
    print("upload: %.0f MiB/s, %d progress steps, %d frames" %
          (UPLOAD_SIZE / (1 << 20) / seconds, steps, len(intervals) + 1))
    print()
    print("| figure | value | target | | CPU pressure (some avg10/avg60/avg300) |")
    print("|---|---|---|---|---|")
    for name, value, target, result_text, pressure in rows:
        print("| %s | %s | %s | %s | %s |" % (name, value, target, result_text,
                                              " / ".join(p.split("=")[1] for p in
                                                         pressure.split()[:3])
                                              if "=" in pressure else pressure))


if __name__ == "__main__":
    main()
