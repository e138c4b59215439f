"""Starting the built program and Debian's headless Chromium for tests of the program's web pages.

Everything stays on this machine: the program listens on free ports with a home folder of its own,
and the browser runs with a fresh profile and every service that would reach out switched off.
Selenium drives the browser through chromedriver; both come from Debian's packages (scripts/setup).
"""

import os
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import threading
import time
import unittest

# The browser itself rather than Debian's launcher script, which adds flags of its own (remote
# extensions) and misreads the free space of a /dev/shm mounted twice.
CHROMIUM = "/usr/lib/chromium/chromium"
CHROMEDRIVER = "/usr/bin/chromedriver"

# This machine's network is closed: without these the browser keeps trying to reach the internet.
CHROMIUM_FLAGS = [
    "--headless", "--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
    "--disable-background-networking", "--disable-component-update", "--disable-sync",
]

DESKTOP_SIZE = (1280, 900)
# A phone as the page meets it: 390 x 844 CSS pixels at 3 device pixels each, touch input.
PHONE_SIZE = (390, 844)
PHONE_USER_AGENT = ("Mozilla/5.0 (Linux; Android 14; Pixel 8) AppleWebKit/537.36 "
                    "(KHTML, like Gecko) Chrome/120.0.0.0 Mobile Safari/537.36")

MIB = 1 << 20


def missing_browser_parts():
    """What of the browser stack is not installed, as text; empty when all is there."""
    missing = [path for path in (CHROMIUM, CHROMEDRIVER) if not os.access(path, os.X_OK)]
    try:
        import selenium  # noqa: F401
    except ImportError:
        missing.append("python3-selenium")
    return ", ".join(missing)


def browser_required():
    """scripts/test installs the browser and sets BEAMLET_REQUIRE_BROWSER=1: then a missing
    browser fails the suite instead of skipping it."""
    return os.environ.get("BEAMLET_REQUIRE_BROWSER") == "1"


# The exit code with which a suite tells ctest that it was skipped (SKIP_RETURN_CODE).
SKIPPED_EXIT_CODE = 77


def run_suite(module_name):
    """Runs the unittest cases of `module_name`, or skips them all (exit 77) when the browser
    is missing and not required."""
    missing = missing_browser_parts()
    if missing:
        if browser_required():
            print("FAIL: the browser is required (BEAMLET_REQUIRE_BROWSER=1) but missing: "
                  + missing, file=sys.stderr)
            sys.exit(1)
        print("SKIP: no browser (missing: %s); scripts/setup installs it" % missing)
        sys.exit(SKIPPED_EXIT_CODE)
    unittest.main(module=module_name, verbosity=2)


# --- the program ---------------------------------------------------------------------------

def free_port(kind=socket.SOCK_STREAM):
    with socket.socket(socket.AF_INET, kind) as probe:
        probe.bind(("0.0.0.0", 0))
        return probe.getsockname()[1]


class Program:
    """The built program started headless as a user would, in a home folder of its own on free
    ports; `extra_env` adds to its environment (DISPLAY for a program under Xvfb)."""

    def __init__(self, executable=None, extra_env=None, timeout=30):
        self.executable = os.path.abspath(executable or os.environ["BEAMLET_EXECUTABLE"])
        self.home = tempfile.mkdtemp(prefix="beamlet-browser-home-")
        # The received-files folder exists from the start, so tests can fill it.
        self.received_dir = os.path.join(self.home, "Downloads", "Beamlet")
        os.makedirs(self.received_dir)
        self._extra_env = extra_env or {}
        self._lock = threading.Lock()
        # A free port can be taken by another test before the program binds it: then again.
        for attempt in range(3):
            self._start(timeout)
            if "Server running on" in self.output():
                return
            output = self.output()
            self.stop(remove_home=False)
            if "Error starting server" not in output or attempt == 2:
                shutil.rmtree(self.home, ignore_errors=True)
                raise RuntimeError("the program did not start:\n" + output)

    def _start(self, timeout):
        self.http_port = free_port()
        self.udp_port = free_port(socket.SOCK_DGRAM)
        env = dict(os.environ)
        for name in ("XDG_DOWNLOAD_DIR", "XDG_DOCUMENTS_DIR"):
            env.pop(name, None)
        env.update({
            "HOME": self.home,
            "XDG_CONFIG_HOME": os.path.join(self.home, ".config"),
            "XDG_DATA_HOME": os.path.join(self.home, ".local/share"),
            "XDG_CACHE_HOME": os.path.join(self.home, ".cache"),
            "XDG_STATE_HOME": os.path.join(self.home, ".local/state"),
            "BEAMLET_HTTP_PORT": str(self.http_port),
            "BEAMLET_UDP_PORT": str(self.udp_port),
            # A closed loopback port: the route probe fails at once and sends nothing anywhere.
            "BEAMLET_ROUTE_PROBE": "127.0.0.1:%d" % free_port(),
            # No announcements on the machine's real network.
            "BEAMLET_DISCOVERY": "off",
            "QT_QPA_PLATFORM": "offscreen",
        })
        env.update(self._extra_env)
        self.process = subprocess.Popen(
            [self.executable, "--headless"], env=env, cwd=self.home, stdin=subprocess.PIPE,
            stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        self._lines = []
        threading.Thread(target=self._read, args=(self.process, self._lines), daemon=True).start()
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline and self.process.poll() is None:
            output = self.output()
            if "Server running on" in output or "Error starting server" in output:
                return
            time.sleep(0.05)

    def _read(self, process, lines):
        for line in process.stdout:
            with self._lock:
                lines.append(line)

    def output(self):
        with self._lock:
            return "".join(self._lines)

    def wait_for_output(self, text, timeout=15):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            if text in self.output():
                return True
            if self.process.poll() is not None:
                return text in self.output()
            time.sleep(0.05)
        return False

    def command(self, line):
        """Types one line into its console."""
        self.process.stdin.write(line + "\n")
        self.process.stdin.flush()

    def url(self, path="/"):
        return "http://127.0.0.1:%d%s" % (self.http_port, path)

    def clear_received(self):
        for entry in os.scandir(self.received_dir):
            if entry.is_dir(follow_symlinks=False):
                shutil.rmtree(entry.path)
            else:
                os.remove(entry.path)

    def stop(self, remove_home=True):
        """Ends the program as Ctrl+C would; its exit code."""
        exit_code = self.process.poll()
        if exit_code is None:
            self.process.send_signal(signal.SIGTERM)
            try:
                exit_code = self.process.wait(30)
            except subprocess.TimeoutExpired:
                self.process.kill()
                exit_code = self.process.wait()
        if remove_home:
            shutil.rmtree(self.home, ignore_errors=True)
        return exit_code


# --- the browser ---------------------------------------------------------------------------

def _descendants(pid):
    found = []
    try:
        tasks = os.listdir("/proc/%d/task" % pid)
    except FileNotFoundError:
        return found
    for task in tasks:
        try:
            with open("/proc/%d/task/%s/children" % (pid, task)) as f:
                children = [int(child) for child in f.read().split()]
        except FileNotFoundError:
            continue
        for child in children:
            found.append(child)
            found.extend(_descendants(child))
    return found


def _command_line(pid):
    """The command line as one text: Chromium's helpers rewrite theirs into a single argument."""
    try:
        with open("/proc/%d/cmdline" % pid, "rb") as f:
            return f.read().replace(b"\0", b" ")
    except FileNotFoundError:
        return b""


def _status_kib(pid, key):
    with open("/proc/%d/status" % pid) as f:
        for line in f:
            if line.startswith(key + ":"):
                return int(line.split()[1])
    return 0


class Browser:
    """A headless Chromium at a desktop's size or, with `phone=True`, at a phone's with touch
    emulation. `downloads` is the folder downloads go to. `driver` is the Selenium driver."""

    def __init__(self, phone=False, downloads=None):
        from selenium import webdriver
        from selenium.webdriver.chrome.service import Service

        self.phone = phone
        self.profile = tempfile.mkdtemp(prefix="beamlet-chromium-")
        options = webdriver.ChromeOptions()
        options.binary_location = CHROMIUM
        for flag in CHROMIUM_FLAGS + ["--user-data-dir=" + self.profile]:
            options.add_argument(flag)
        if phone:
            width, height = PHONE_SIZE
            options.add_experimental_option("mobileEmulation", {
                "deviceMetrics": {"width": width, "height": height, "pixelRatio": 3.0,
                                  "touch": True, "mobile": True},
                "userAgent": PHONE_USER_AGENT})
        else:
            options.add_argument("--window-size=%d,%d" % DESKTOP_SIZE)
        if downloads:
            options.add_experimental_option("prefs", {
                "download.default_directory": downloads,
                "download.prompt_for_download": False})
        options.set_capability("goog:loggingPrefs", {"browser": "ALL"})
        # Its home is the profile's folder too: crash reports and caches stay there.
        env = dict(os.environ, HOME=self.profile,
                   XDG_CONFIG_HOME=os.path.join(self.profile, ".config"),
                   XDG_CACHE_HOME=os.path.join(self.profile, ".cache"))
        service = Service(CHROMEDRIVER, log_path=os.path.join(self.profile, "chromedriver.log"),
                          env=env)
        self.driver = webdriver.Chrome(service=service, options=options)
        self._driver_pid = service.process.pid

    def quit(self):
        try:
            self.driver.quit()
        finally:
            shutil.rmtree(self.profile, ignore_errors=True)

    # Pages

    def open(self, url):
        self.driver.get(url)

    def find(self, css):
        from selenium.webdriver.common.by import By
        return self.driver.find_element(By.CSS_SELECTOR, css)

    def find_all(self, css):
        from selenium.webdriver.common.by import By
        return self.driver.find_elements(By.CSS_SELECTOR, css)

    def press(self, element):
        """Clicks `element`, or taps it with a finger at a phone's size."""
        if not self.phone:
            element.click()
            return
        from selenium.webdriver.common.actions import interaction
        from selenium.webdriver.common.actions.action_builder import ActionBuilder
        from selenium.webdriver.common.actions.pointer_input import PointerInput
        self.driver.execute_script("arguments[0].scrollIntoView({block: 'center'})", element)
        actions = ActionBuilder(self.driver,
                                mouse=PointerInput(interaction.POINTER_TOUCH, "finger"))
        actions.pointer_action.move_to(element).pointer_down().pause(0.05).pointer_up()
        actions.perform()

    def centre_of(self, element):
        """The middle of `element` in the page's CSS pixels, scrolled into view first."""
        return self.driver.execute_script(
            "arguments[0].scrollIntoView({block: 'center'});"
            "const r = arguments[0].getBoundingClientRect();"
            "return [r.left + r.width / 2, r.top + r.height / 2];", element)

    def touch(self, kind, points):
        """One touch event: `kind` is "start", "move", "end" or "cancel"; `points` are the
        fingers down, (x, y, finger id) in CSS pixels; "end" lifts them all and takes none."""
        self.driver.execute_cdp_cmd("Input.dispatchTouchEvent", {
            "type": "touch" + kind.capitalize(),
            "touchPoints": [{"x": x, "y": y, "id": finger} for x, y, finger in points]})

    def pointer(self, kind, x, y, pointer_type="mouse", button="left"):
        """One mouse or pen event at (x, y) in CSS pixels, through the browser's own input
        pipeline: `kind` is "down", "move" (with `button` held, or "none"), "up" or "wheel"
        (then `button` is the (dx, dy) it turns by, in CSS pixels)."""
        event = {"x": x, "y": y, "pointerType": pointer_type}
        if kind == "wheel":
            event.update(type="mouseWheel", deltaX=button[0], deltaY=button[1])
        else:
            held = {"none": 0, "left": 1, "right": 2}[button]
            event.update(type={"down": "mousePressed", "move": "mouseMoved",
                               "up": "mouseReleased"}[kind],
                         button=button, buttons=held if kind != "up" else 0,
                         clickCount=1 if kind in ("down", "up") else 0)
        self.driver.execute_cdp_cmd("Input.dispatchMouseEvent", event)

    def choose_files(self, input_element, paths):
        """Picks `paths` in a file input, as the system's file chooser would."""
        input_element.send_keys("\n".join(os.path.abspath(path) for path in paths))

    def drag_files_over(self, element, paths):
        """Drags files from the desktop over the middle of `element` and holds them there; the
        point and the files are returned for `drop_files`."""
        point = self.driver.execute_script(
            "arguments[0].scrollIntoView({block: 'center'});"
            "const r = arguments[0].getBoundingClientRect();"
            "return [r.left + r.width / 2, r.top + r.height / 2];", element)
        data = {"items": [], "files": [os.path.abspath(path) for path in paths],
                "dragOperationsMask": 1}
        for kind in ("dragEnter", "dragOver"):
            self.driver.execute_cdp_cmd("Input.dispatchDragEvent", {
                "type": kind, "x": point[0], "y": point[1], "data": data})
        return point, data

    def drop_files(self, element, paths):
        """Drags files from the desktop and drops them on the middle of `element`."""
        point, data = self.drag_files_over(element, paths)
        self.driver.execute_cdp_cmd("Input.dispatchDragEvent", {
            "type": "drop", "x": point[0], "y": point[1], "data": data})

    def cancel_drag(self):
        self.driver.execute_cdp_cmd("Input.dispatchDragEvent", {
            "type": "dragCancel", "x": 0, "y": 0, "data": {"items": [], "dragOperationsMask": 1}})

    def wait_until(self, condition, timeout=30, message="condition"):
        """Polls `condition` (a function of nothing) until it returns something true."""
        deadline = time.monotonic() + timeout
        while True:
            value = condition()
            if value:
                return value
            if time.monotonic() >= deadline:
                raise AssertionError("timed out after %g s waiting for %s" % (timeout, message))
            time.sleep(0.05)

    def wait_for_alert(self, timeout=15):
        """The text of the alert the page shows, which is then accepted."""
        from selenium.webdriver.support import expected_conditions
        from selenium.webdriver.support.ui import WebDriverWait
        alert = WebDriverWait(self.driver, timeout).until(expected_conditions.alert_is_present())
        text = alert.text
        alert.accept()
        return text

    def console_errors(self, sources=None):
        """Errors logged in the console since the last call: of scripts ("javascript",
        "console-api"), of loads ("network") and others; `sources` picks some."""
        return [entry["message"] for entry in self.driver.get_log("browser")
                if entry["level"] == "SEVERE" and (sources is None or entry["source"] in sources)]

    # Memory of the renderer processes, the ones that run the page's script

    def renderer_pids(self):
        """The renderers that may hold a page: not the one of the browser's own inner pages."""
        pids = []
        for pid in _descendants(self._driver_pid):
            command = _command_line(pid)
            if b"--type=renderer" in command and b"--top-chrome-webui" not in command:
                pids.append(pid)
        return pids

    def reset_renderer_peaks(self):
        for pid in self.renderer_pids():
            with open("/proc/%d/clear_refs" % pid, "w") as f:
                f.write("5")  # the peak resident size starts again from the current one

    def renderer_peak_bytes(self):
        """The largest peak resident size of any renderer since the last reset."""
        return max(_status_kib(pid, "VmHWM") for pid in self.renderer_pids()) * 1024


# --- an X display for the remote control -------------------------------------------------

def missing_x_parts():
    """What of the X display tools is not installed, as text; empty when all is there."""
    return ", ".join(tool for tool in ("Xvfb", "xev", "xdotool") if not shutil.which(tool))


class XDisplay:
    """An Xvfb of its own and, covering its screen, an xev window that records what reaches it:
    pointer buttons (the wheel is buttons 4 to 7) with the modifiers held, and the text and
    keysyms of keys. No window manager runs, so keys go to the window under the pointer."""

    SIZE = (1024, 768)

    def __init__(self):
        read, write = os.pipe()
        self.xvfb = subprocess.Popen(
            # -noreset: without it the server resets whenever its last client leaves, and a
            # client connecting meanwhile is refused (the readiness probes below connect and
            # leave before xev may have connected).
            ["Xvfb", "-displayfd", str(write), "-screen", "0", "%dx%dx24" % self.SIZE,
             "-nolisten", "tcp", "-noreset"],
            pass_fds=(write,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write)
        with os.fdopen(read) as f:
            number = f.readline().strip()
        if not number:
            self.xvfb.kill()
            raise RuntimeError("Xvfb did not start")
        self.display = ":" + number
        self.env = dict(os.environ, DISPLAY=self.display, LC_ALL="C.UTF-8")
        # Line-buffered: xev's stdio would hold its events back from a pipe.
        self.xev = subprocess.Popen(
            ["stdbuf", "-oL", "xev", "-geometry", "%dx%d+0+0" % self.SIZE, "-event", "keyboard",
             "-event", "button"],
            env=self.env, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True,
            encoding="utf-8", errors="replace")
        self._lock = threading.Lock()
        self._lines = []
        threading.Thread(target=self._read, daemon=True).start()
        # Ready once xev's window is on the screen and the pointer rests on it. xev reports no
        # map or expose events with only these event masks, so the X server itself is asked.
        deadline = time.monotonic() + 60
        while subprocess.run(
                ["xdotool", "search", "--onlyvisible", "--name", "^Event Tester$"], env=self.env,
                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL).returncode != 0:
            if self.xev.poll() is not None or time.monotonic() > deadline:
                self.stop()
                raise RuntimeError("xev's window did not appear on " + self.display)
            time.sleep(0.05)
        self.move_pointer(self.SIZE[0] // 2, self.SIZE[1] // 2)

    def _read(self):
        for line in self.xev.stdout:
            with self._lock:
                self._lines.append(line)

    def lines(self):
        with self._lock:
            return list(self._lines)

    def events(self):
        """What reached the window so far, in order: ("press", button, state),
        ("release", button, state) and ("key", text or keysym name)."""
        found = []
        kind = None
        for line in self.lines():
            stripped = line.strip()
            if line.startswith("ButtonPress") or line.startswith("ButtonRelease"):
                kind = "press" if line.startswith("ButtonPress") else "release"
            elif line.startswith("KeyPress"):
                kind = "key"
            elif line and not line[0].isspace():
                kind = None
            if kind in ("press", "release") and stripped.startswith("state "):
                state = int(stripped.split()[1].rstrip(","), 16)
                button = int(stripped.split("button ")[1].split(",")[0])
                found.append((kind, button, state))
                kind = None
            elif kind == "key" and "keysym " in stripped:
                keysym = stripped.split("keysym ")[1].split(")")[0].split(", ")[-1]
                found.append(("key", keysym))
                kind = None
        return found

    def typed_text(self):
        """The text the window's key presses typed, in a UTF-8 locale."""
        text = []
        kind = None
        for line in self.lines():
            if line.startswith("KeyPress"):
                kind = "key"
            elif line and not line[0].isspace():
                kind = None
            elif kind == "key" and line.strip().startswith("XmbLookupString gives"):
                count = int(line.split("gives ")[1].split()[0])
                if count:
                    text.append(line.rstrip("\n").split('"', 1)[1][:-1])
                kind = None
        return "".join(text)

    def pointer(self):
        output = subprocess.check_output(["xdotool", "getmouselocation"], env=self.env, text=True)
        fields = dict(part.split(":") for part in output.split() if ":" in part)
        return int(fields["x"]), int(fields["y"])

    def move_pointer(self, x, y):
        subprocess.check_call(["xdotool", "mousemove", str(x), str(y)], env=self.env)

    def stop(self):
        for process in (self.xev, self.xvfb):
            process.terminate()
            try:
                process.wait(10)
            except subprocess.TimeoutExpired:
                process.kill()
                process.wait()
