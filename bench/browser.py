"""Uploads one file into a headless Beamlet through its share page in headless Chromium, and the
same file to the same program with curl, in interleaved rounds.

Prints the median throughput of each and their ratio, the peak resident memory of the page's
renderer (and the largest of any browser process) during the page's upload, the CPU seconds per
GiB of the program and of the sending side (curl, or all of the browser's processes), and the
CPU pressure of each case."""

import argparse
import os
import sys
import time

here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, here)
sys.path.insert(0, os.path.join(here, "..", "tests", "browser"))
import benchlib  # noqa: E402
from browser_support import MIB, Browser, Program  # noqa: E402

# When the page started sending and when it said the file arrived, by the page's own clock.
RECORD_TIMES = """
const status = document.getElementById('status');
window.benchTimes = {};
new MutationObserver(function () {
  const text = status.textContent;
  if (text.startsWith('Sending') && !window.benchTimes.start)
    window.benchTimes.start = performance.now();
  if (text.startsWith('✅') || text.startsWith('❌'))
    window.benchTimes.end = performance.now(), window.benchTimes.text = text;
}).observe(status, {subtree: true, childList: true, characterData: true});
"""


class Round:
    def __init__(self, seconds, server_cpu, client_cpu, pressure, renderer_peak=0, browser_peak=0):
        self.seconds, self.server_cpu, self.client_cpu = seconds, server_cpu, client_cpu
        self.pressure, self.renderer_peak, self.browser_peak = pressure, renderer_peak, browser_peak


def take_received(app, name, size):
    """Checks the received file's size and removes it."""
    path = os.path.join(app.received_dir, name)
    actual = os.path.getsize(path) if os.path.exists(path) else -1
    if actual >= 0:
        os.remove(path)
    if actual != size:
        raise RuntimeError("%s holds %d bytes, expected %d" % (path, actual, size))


def browser_tree_cpu(browser):
    return benchlib.tree_cpu_seconds(browser.driver.service.process.pid)


def browser_peak_bytes(browser):
    """The largest peak resident size of any of the browser's processes: had one of them held
    the file, it would show here."""
    peak = 0
    for pid in benchlib.descendants(browser.driver.service.process.pid)[1:]:
        try:
            peak = max(peak, benchlib.proc_status_kib(pid, "VmHWM"))
        except (FileNotFoundError, RuntimeError):
            pass
    return peak * 1024


def reset_browser_peaks(browser):
    for pid in benchlib.descendants(browser.driver.service.process.pid)[1:]:
        try:
            benchlib.reset_peak_rss(pid)
        except (FileNotFoundError, PermissionError):
            pass


def page_round(app, browser, source, size):
    browser.open(app.url("/"))
    browser.driver.execute_script(RECORD_TIMES)
    browser.choose_files(browser.find("#fileInput"), [source])
    reset_browser_peaks(browser)
    pressure = benchlib.Pressure()
    server_before = benchlib.cpu_seconds(app.process.pid)
    client_before = browser_tree_cpu(browser)
    browser.press(browser.find("#btnUpload"))
    times = browser.wait_until(
        lambda: browser.driver.execute_script("return window.benchTimes.end && window.benchTimes"),
        600, "the page's upload to end")
    server_cpu = benchlib.cpu_seconds(app.process.pid) - server_before
    client_cpu = browser_tree_cpu(browser) - client_before
    if not times["text"].startswith("✅"):
        raise RuntimeError("the page said: " + times["text"])
    renderer_peak, browser_peak = browser.renderer_peak_bytes(), browser_peak_bytes(browser)
    # Leave the page before its reload, so the next round starts from a quiet browser.
    browser.open("about:blank")
    take_received(app, os.path.basename(source), size)
    return Round((times["end"] - times["start"]) / 1000.0, server_cpu, client_cpu,
                 pressure.percent(), renderer_peak, browser_peak)


def curl_round(app, source, size):
    pressure = benchlib.Pressure()
    server_before = benchlib.cpu_seconds(app.process.pid)
    command = ["curl", "-sS", "-o", "/dev/null", "-w", "%{http_code}", "-H", "Expect:",
               "-H", "x-file-name: curl.bin", "-X", "POST", "-T", source, app.url("/upload")]
    start = time.time()
    code, client_cpu = benchlib.run_measured(command)
    seconds = time.time() - start
    server_cpu = benchlib.cpu_seconds(app.process.pid) - server_before
    if code != "200":
        raise RuntimeError("Beamlet answered %s" % code)
    take_received(app, "curl.bin", size)
    return Round(seconds, server_cpu, client_cpu, pressure.percent())


def summary(name, rounds, size):
    gib = size / float(1 << 30)
    rate = benchlib.median([size / MIB / r.seconds for r in rounds])
    print("%-6s %8.0f MiB/s  server %.2f s/GiB  client %.2f s/GiB  pressure %s"
          % (name, rate, benchlib.median([r.server_cpu / gib for r in rounds]),
             benchlib.median([r.client_cpu / gib for r in rounds]),
             ", ".join("%.0f %%" % r.pressure for r in rounds)))
    return rate


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--beamlet", required=True)
    parser.add_argument("--workdir", required=True)
    parser.add_argument("--size-mib", type=int, default=1024)
    parser.add_argument("--rounds", type=int, default=3)
    args = parser.parse_args()

    os.makedirs(args.workdir, exist_ok=True)
    size = args.size_mib * MIB
    source = os.path.join(args.workdir, "page.bin")
    benchlib.write_random_file(source, size)
    app = Program(args.beamlet)
    browser = Browser()
    page, curl = [], []
    try:
        for i in range(args.rounds):
            # Alternate which goes first, so neither always meets the other's leftovers.
            order = [("page", page), ("curl", curl)]
            if i % 2:
                order.reverse()
            for name, rounds in order:
                if name == "page":
                    rounds.append(page_round(app, browser, source, size))
                else:
                    rounds.append(curl_round(app, source, size))
                r = rounds[-1]
                print("round %d %-4s %6.0f MiB/s  pressure %3.0f %%%s"
                      % (i + 1, name, size / MIB / r.seconds, r.pressure,
                         "  renderer peak %.0f MiB, any browser process %.0f MiB"
                         % (r.renderer_peak / MIB, r.browser_peak / MIB) if r.renderer_peak
                         else ""), flush=True)
    finally:
        browser.quit()
        app.stop()

    print("\n%d MiB, %d rounds, medians" % (args.size_mib, args.rounds))
    page_rate = summary("page", page, size)
    curl_rate = summary("curl", curl, size)
    print("page / curl %.2f (target >= 0.8)" % (page_rate / curl_rate))
    renderer_peak = max(r.renderer_peak for r in page) / MIB
    browser_peak = max(r.browser_peak for r in page) / MIB
    print("renderer peak %.0f MiB at most (target < 200 MiB); any browser process %.0f MiB at most"
          % (renderer_peak, browser_peak))


if __name__ == "__main__":
    main()
