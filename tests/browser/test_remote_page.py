"""The remote-control page in headless Chromium at a phone's size with touch, against the built
program driving its own Xvfb: nothing reaches the display before the user allows the phone;
afterwards drags, taps, two-finger scrolling, pinches, typing, media keys and held buttons arrive
there as they should, and a connection that ends mid-drag lets go of the button. At a desktop's
size a mouse and a pen drive it as a finger does, and on wide screens (a desktop, a phone turned
sideways) the buttons sit beside the touchpad rather than below it."""

import os
import sys
import unittest

from browser_support import (PHONE_SIZE, SKIPPED_EXIT_CODE, Browser, Program, XDisplay,
                             missing_x_parts, run_suite)

# The program's pointer gain: one CSS pixel of finger motion is this many screen pixels.
POINTER_GAIN = 3.2


class RemoteOnDisplay(unittest.TestCase):
    """One program on a display of its own and one browser, kept for a whole class of cases;
    `PHONE` says which browser."""

    PHONE = True

    @classmethod
    def setUpClass(cls):
        cls.x = XDisplay()
        try:
            cls.program = Program(extra_env={"DISPLAY": cls.x.display})
            try:
                cls.browser = Browser(phone=cls.PHONE)
            except Exception:
                cls.program.stop()
                raise
        except Exception:
            cls.x.stop()
            raise

    @classmethod
    def tearDownClass(cls):
        cls.browser.quit()
        cls.program.stop()
        cls.x.stop()


class PhoneRemote(RemoteOnDisplay):
    """One program, display and phone for the whole sequence: allowing the phone is the first
    case's business, and the later ones build on it (unittest runs them in name order)."""

    PHONE = True

    # Helpers

    def pad_centre(self):
        return self.browser.centre_of(self.browser.find("#touchpad"))

    def drag(self, points_from, delta, steps=10, finger_ids=None):
        """Fingers from `points_from` moved together by `delta`, in steps, then lifted."""
        b = self.browser
        ids = finger_ids or list(range(len(points_from)))
        b.touch("start", [(x, y, i) for (x, y), i in zip(points_from, ids)])
        for step in range(1, steps + 1):
            b.touch("move", [(x + delta[0] * step / steps, y + delta[1] * step / steps, i)
                             for (x, y), i in zip(points_from, ids)])
        b.touch("end", [])

    def wait_for_events(self, predicate, message):
        return self.browser.wait_until(lambda: predicate(self.x.events()), message=message)

    def count(self, events, kind, button, ctrl=None):
        return sum(1 for e in events if e[0] == kind and e[1] == button
                   and (ctrl is None or bool(e[2] & 4) == ctrl))

    # The sequence

    def test_1_nothing_reaches_the_display_before_the_phone_is_allowed(self):
        b = self.browser
        b.open(self.program.url("/remote"))
        allow = b.wait_until(lambda: [e for e in b.find_all("#allowButton") if e.is_displayed()],
                             message="the allow button")[0]
        self.assertEqual(allow.text, "Allow this phone")
        self.assertIn("may not control", b.find("#allowText").text)
        self.assertFalse(b.find("#touchpad").is_displayed())
        start = self.x.pointer()

        # A page that sends commands anyway is refused, command by command.
        answer = b.driver.execute_async_script("""
            const done = arguments[arguments.length - 1];
            const ws = new WebSocket('ws://' + location.host + '/remote');
            ws.onmessage = (event) => {
              for (const command of ['M,40,40', 'CL', 'K,x', 'LDOWN']) ws.send(command);
              ws.close();
              done(event.data);
            };""")
        self.assertEqual(answer, "NOT_ALLOWED")

        b.press(allow)
        self.assertTrue(self.program.wait_for_output("Pairing request: Web Browser (127.0.0.1)"))
        b.wait_until(lambda: "accept this phone" in b.find("#allowText").text,
                     message="the page waiting for the user")
        self.program.command("allow 127.0.0.1")
        b.wait_until(lambda: b.find("#touchpad").is_displayed(), message="the touchpad")
        self.assertFalse(b.find("#allowView").is_displayed())

        # Nothing of the refused commands happened: the pointer is where it was and the first
        # drag moves it from there by exactly the finger's motion times the gain.
        self.assertEqual(self.x.pointer(), start)
        cx, cy = self.pad_centre()
        self.drag([(cx - 60, cy - 40)], (50, 30))
        expected = (start[0] + round(50 * POINTER_GAIN), start[1] + round(30 * POINTER_GAIN))
        b.wait_until(lambda: self.x.pointer() == expected, message="the pointer at %s" % (expected,))
        self.assertEqual(self.x.events(), [], "no button or key reached the display")

    def test_2_tap_clicks_and_two_finger_tap_right_clicks(self):
        b = self.browser
        cx, cy = self.pad_centre()
        b.touch("start", [(cx, cy, 0)])
        b.touch("end", [])
        self.wait_for_events(lambda e: self.count(e, "release", 1) == 1, "a left click")
        b.touch("start", [(cx - 20, cy, 0)])
        b.touch("start", [(cx - 20, cy, 0), (cx + 20, cy, 1)])
        b.touch("end", [])
        self.wait_for_events(lambda e: self.count(e, "release", 3) == 1, "a right click")
        events = self.x.events()
        self.assertEqual(self.count(events, "press", 1), 1)
        self.assertEqual(self.count(events, "press", 3), 1)

    def test_3_two_fingers_scroll_and_pinch_zooms(self):
        cx, cy = self.pad_centre()
        # 90 CSS pixels up: the wheel turns 90 * 6 / 120 = 4.5 notches down.
        self.drag([(cx - 30, cy + 40), (cx + 30, cy + 40)], (0, -90), steps=9)
        self.wait_for_events(lambda e: self.count(e, "press", 5) >= 4, "scrolling down")
        # Fingers apart: zoom in, the wheel turning up with Ctrl held.
        b = self.browser
        b.touch("start", [(cx - 20, cy, 0), (cx + 20, cy, 1)])
        for step in range(1, 11):
            b.touch("move", [(cx - 20 - 6 * step, cy, 0), (cx + 20 + 6 * step, cy, 1)])
        b.touch("end", [])
        self.wait_for_events(lambda e: self.count(e, "press", 4, ctrl=True) >= 1, "zooming in")
        events = self.x.events()
        self.assertEqual(self.count(events, "press", 5), 4)
        self.assertEqual(self.count(events, "press", 4, ctrl=False), 0)
        self.assertEqual(self.count(events, "press", 5, ctrl=True), 0)

    def test_4_typed_text_and_media_keys_arrive(self):
        from selenium.webdriver.common.keys import Keys
        b = self.browser
        field = b.find("#keyboard")
        self.assertEqual(field.get_attribute("aria-label"), "Keyboard")
        field.send_keys("Hé ✓")
        b.wait_until(lambda: self.x.typed_text().endswith("Hé ✓"), message="the typed text")
        field.send_keys(Keys.BACKSPACE + Keys.ENTER)
        self.wait_for_events(lambda e: ("key", "Return") in e, "Backspace and Enter")
        self.assertIn(("key", "BackSpace"), self.x.events())
        self.assertEqual(field.get_attribute("value"), "")

        b.press(b.find("button[aria-label='Play or pause']"))
        self.wait_for_events(lambda e: ("key", "XF86AudioPlay") in e, "the play key")

    def test_5_closing_mid_drag_releases_the_held_button(self):
        b = self.browser
        cx, cy = self.pad_centre()
        presses = self.count(self.x.events(), "press", 1)
        b.touch("start", [(cx, cy, 0)])
        # Held still, the finger takes hold of the left button...
        self.wait_for_events(lambda e: self.count(e, "press", 1) == presses + 1, "the held button")
        before = self.x.pointer()
        b.touch("move", [(cx + 10, cy, 0)])
        b.touch("move", [(cx + 20, cy, 0)])
        b.wait_until(lambda: self.x.pointer()[0] == before[0] + round(20 * POINTER_GAIN),
                     message="the drag")
        releases = self.count(self.x.events(), "release", 1)
        self.assertEqual(releases, presses)
        # ...and the connection ends before the finger lifts: the program lets go.
        b.driver.execute_script("socket.onclose = null; socket.close();")
        self.wait_for_events(lambda e: self.count(e, "release", 1) == releases + 1,
                             "the button released")
        b.touch("end", [])

    def test_6_a_lost_connection_reconnects_by_itself(self):
        b = self.browser
        b.open(self.program.url("/remote"))
        b.wait_until(lambda: b.find("#touchpad").is_displayed(), message="the touchpad")
        b.driver.execute_script("""
            window.bannerTexts = [];
            new MutationObserver(() => bannerTexts.push(banner.hidden ? '' : banner.textContent))
              .observe(banner, {attributes: true, childList: true, characterData: true, subtree: true});
            socket.close();""")
        b.wait_until(lambda: "Reconnecting…" in b.driver.execute_script("return bannerTexts"),
                     message="the reconnecting notice")
        b.wait_until(lambda: not b.find("#banner").is_displayed(), message="the connection back")
        presses = self.count(self.x.events(), "press", 1)
        cx, cy = self.pad_centre()
        b.touch("start", [(cx, cy, 0)])
        b.touch("end", [])
        self.wait_for_events(lambda e: self.count(e, "press", 1) == presses + 1,
                             "a click after reconnecting")

    def test_7_controls_are_named_as_they_read(self):
        b = self.browser
        self.assertEqual(b.find("#touchpad").accessible_name, "Touchpad")
        self.assertEqual(b.find("#keyboard").accessible_name, "Keyboard")
        self.assertEqual(b.find("#volume").accessible_name, "Volume")
        buttons = [button for button in b.find_all("button") if button.is_displayed()]
        self.assertGreaterEqual(len(buttons), 20)
        for button in buttons:
            label = button.get_attribute("aria-label") or button.text
            self.assertTrue(label.strip(), button.get_attribute("outerHTML"))
            self.assertEqual(button.accessible_name, label)
        self.assertEqual(b.console_errors(["javascript"]), [])


def allow_page(test, program, browser):
    """Opens the remote page and lets the computer allow it, up to the touchpad."""
    browser.open(program.url("/remote"))
    allow = browser.wait_until(
        lambda: [e for e in browser.find_all("#allowButton") if e.is_displayed()],
        message="the allow button")[0]
    browser.press(allow)
    test.assertTrue(program.wait_for_output("Pairing request: Web Browser (127.0.0.1)"))
    program.command("allow 127.0.0.1")
    browser.wait_until(lambda: browser.find("#touchpad").is_displayed(), message="the touchpad")


def assert_buttons_beside_touchpad(test, browser):
    """The wide layout: touchpad and keyboard field wholly on the first screen, the keys to the
    right of the touchpad and level with it, nothing wider than the screen."""
    browser.driver.execute_script("window.scrollTo(0, 0)")
    width, height, scroll_width, pad, field, esc = browser.driver.execute_script("""
        const box = (css) => {
          const r = document.querySelector(css).getBoundingClientRect();
          return [r.left, r.top, r.right, r.bottom];
        };
        return [innerWidth, innerHeight, document.documentElement.scrollWidth,
                box('#touchpad'), box('#keyboard'), box("button[data-cmd='ESC']")];""")
    test.assertLessEqual(scroll_width, width, "nothing scrolls sideways")
    test.assertGreaterEqual(pad[1], 0)
    test.assertLessEqual(field[3], height, "the keyboard field is on the first screen")
    test.assertLessEqual(pad[2], esc[0], "the keys are right of the touchpad")
    test.assertLess(esc[1], pad[3], "the keys start beside the touchpad, not below it")
    test.assertGreater(pad[3] - pad[1], 0.5 * height, "the touchpad takes most of the height")


class DesktopRemote(RemoteOnDisplay):
    """The page in a desktop browser, driven by a mouse and by a pen, and the same page on a
    phone turned sideways. Cases build on each other in name order, as above."""

    PHONE = False

    def count(self, kind, button):
        return sum(1 for e in self.x.events() if e[0] == kind and e[1] == button)

    def stroke(self, pointer_type, start, delta, steps=8):
        """Pressed at `start`, moved by `delta` in steps, let go."""
        b = self.browser
        b.pointer("down", *start, pointer_type=pointer_type)
        for step in range(1, steps + 1):
            b.pointer("move", start[0] + delta[0] * step / steps,
                      start[1] + delta[1] * step / steps, pointer_type=pointer_type)
        b.pointer("up", start[0] + delta[0], start[1] + delta[1], pointer_type=pointer_type)

    def moved_by(self, before, delta):
        return (before[0] + round(delta[0] * POINTER_GAIN),
                before[1] + round(delta[1] * POINTER_GAIN))

    def test_1_the_buttons_sit_beside_the_touchpad(self):
        allow_page(self, self.program, self.browser)
        assert_buttons_beside_touchpad(self, self.browser)

    def test_2_a_mouse_moves_clicks_right_clicks_and_scrolls(self):
        b = self.browser
        cx, cy = b.centre_of(b.find("#touchpad"))
        before = self.x.pointer()
        self.stroke("mouse", (cx - 60, cy), (40, -25))
        expected = self.moved_by(before, (40, -25))
        b.wait_until(lambda: self.x.pointer() == expected, message="the pointer at %s" % (expected,))

        clicks = self.count("release", 1)
        b.pointer("down", cx, cy)
        b.pointer("up", cx, cy)
        b.wait_until(lambda: self.count("release", 1) == clicks + 1, message="a left click")

        b.pointer("down", cx, cy, button="right")
        b.pointer("up", cx, cy, button="right")
        b.wait_until(lambda: self.count("release", 3) == 1, message="a right click")

        # The wheel turned towards the user scrolls down (button 5), never up.
        b.pointer("wheel", cx, cy, button=(0, 120))
        b.wait_until(lambda: self.count("press", 5) >= 1, message="scrolling down")
        self.assertEqual(self.count("press", 4), 0)
        self.assertEqual(self.x.pointer(), expected, "clicks and the wheel moved nothing")

    def test_3_a_pen_moves_and_taps(self):
        b = self.browser
        cx, cy = b.centre_of(b.find("#touchpad"))
        before = self.x.pointer()
        self.stroke("pen", (cx + 40, cy + 20), (-30, -20))
        expected = self.moved_by(before, (-30, -20))
        b.wait_until(lambda: self.x.pointer() == expected, message="the pointer at %s" % (expected,))
        clicks = self.count("release", 1)
        b.pointer("down", cx, cy, pointer_type="pen")
        b.pointer("up", cx, cy, pointer_type="pen")
        b.wait_until(lambda: self.count("release", 1) == clicks + 1, message="a pen tap's click")

    def test_4_a_phone_turned_sideways_keeps_the_buttons_beside_the_touchpad(self):
        width, height = PHONE_SIZE
        self.browser.driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride", {
            "width": height, "height": width, "deviceScaleFactor": 3, "mobile": True,
            "screenOrientation": {"type": "landscapePrimary", "angle": 90}})
        try:
            self.browser.wait_until(lambda: self.browser.driver.execute_script(
                "return innerWidth > innerHeight"), message="the page turned sideways")
            assert_buttons_beside_touchpad(self, self.browser)
        finally:
            self.browser.driver.execute_cdp_cmd("Emulation.clearDeviceMetricsOverride", {})


class SharePageLink(unittest.TestCase):
    def test_share_page_links_to_the_remote(self):
        program = Program()
        browser = Browser(phone=True)
        try:
            browser.open(program.url("/"))
            link = browser.find("a.remote-link")
            self.assertEqual(link.text, "🖱️ Use this phone as a remote")
            browser.press(link)
            browser.wait_until(lambda: browser.driver.current_url.endswith("/remote"),
                               message="the remote page")
            browser.wait_until(lambda: browser.find("#allowButton").is_displayed(),
                               message="the allow button")
            # The stylesheet both pages share came with the first; the second took it from the
            # browser's cache.
            background, loads = browser.driver.execute_script("""
                return [getComputedStyle(document.body).backgroundColor,
                        performance.getEntriesByType('resource')
                          .filter((entry) => entry.name.includes('/pages.css'))
                          .map((entry) => entry.transferSize)];""")
            self.assertEqual(background, "rgb(18, 18, 26)")
            self.assertTrue(loads, "the remote page links the stylesheet")
            self.assertEqual([size for size in loads if size > 0], [], "fetched again")
        finally:
            browser.quit()
            program.stop()


if __name__ == "__main__":
    missing = missing_x_parts()
    if missing:
        if os.environ.get("BEAMLET_REQUIRE_X11") == "1":
            print("FAIL: an X display is required but missing: " + missing, file=sys.stderr)
            sys.exit(1)
        print("SKIP: no X display tools (missing: %s); scripts/setup installs them" % missing)
        sys.exit(SKIPPED_EXIT_CODE)
    run_suite(__name__)
