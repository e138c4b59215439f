"""The share page in headless Chromium against the built program on loopback, at a desktop's
size and at a phone's with touch: choosing, dropping and sending files, progress, failures,
downloads, the message form, names that look like markup, labels and keyboard use."""

import os
import re
import unittest

from browser_support import MIB, Browser, Program, run_suite

# The status line, the button and the progress bar as they change, kept in the tab's session
# storage so the record survives the page's reload after an upload.
RECORD_STATUS = """
const key = 'test.statusLog';
const status = document.getElementById('status');
const button = document.getElementById('btnUpload');
const bar = document.getElementById('progress');
function record() {
  const log = JSON.parse(sessionStorage.getItem(key) || '[]');
  const entry = {text: status.textContent, html: status.innerHTML, disabled: button.disabled,
                 progress: bar.hidden ? null : Number(bar.value)};
  const last = log[log.length - 1];
  if (last && JSON.stringify(last) === JSON.stringify(entry)) return;
  log.push(entry);
  sessionStorage.setItem(key, JSON.stringify(log));
}
sessionStorage.removeItem(key);
window.testPageBeforeReload = true;
new MutationObserver(record).observe(document.getElementById('uploadCard'), {
  subtree: true, childList: true, characterData: true, attributes: true});
"""

TRICKY_NAME = 'my Ünïcödé "notes" 1.txt'
MARKUP_NAME = "<b>x</b>.txt"


def write(path, data):
    with open(path, "wb") as f:
        f.write(data)


def read(path):
    with open(path, "rb") as f:
        return f.read()


def split_status(text):
    """("Sending a.txt... (1 of 2)", 45) for "Sending a.txt... (1 of 2) 45%"; (text, None) for a
    status line without a percentage. No-break spaces read as spaces."""
    text = text.replace("\u00a0", " ")
    match = re.fullmatch(r"(.*) (\d+)%", text, re.S)
    return (match.group(1), int(match.group(2))) if match else (text, None)


def same_contents(a, b):
    with open(a, "rb") as fa, open(b, "rb") as fb:
        while True:
            block_a, block_b = fa.read(MIB), fb.read(MIB)
            if block_a != block_b:
                return False
            if not block_a:
                return True


class SharePageCases:
    """The cases, run at both sizes by the classes below."""

    phone = False

    @classmethod
    def setUpClass(cls):
        cls.program = Program()
        cls.downloads = os.path.join(cls.program.home, "browser-downloads")
        cls.sources = os.path.join(cls.program.home, "to-send")
        os.makedirs(cls.downloads)
        os.makedirs(cls.sources)
        try:
            cls.browser = Browser(phone=cls.phone, downloads=cls.downloads)
        except Exception:
            cls.program.stop()
            raise

    @classmethod
    def tearDownClass(cls):
        try:
            cls.browser.quit()
        finally:
            exit_code = cls.program.stop()
        if exit_code != 0:
            raise AssertionError("the program ended with %s:\n%s"
                                 % (exit_code, cls.program.output()))

    def setUp(self):
        self.program.clear_received()
        self.b = self.browser

    def tearDown(self):
        # No case may leave a script error behind (failed requests are logged too: some cases
        # cause them on purpose).
        errors = self.b.console_errors(sources=("javascript", "console-api"))
        self.assertEqual(errors, [], "script errors in the browser's console")

    # Helpers

    def source(self, name, data):
        path = os.path.join(self.sources, name)
        write(path, data)
        return path

    def open_page(self, record=True):
        self.b.open(self.program.url("/"))
        if record:
            self.b.driver.execute_script(RECORD_STATUS)

    def send_chosen(self, paths):
        self.b.choose_files(self.b.find("#fileInput"), paths)
        self.b.press(self.b.find("#btnUpload"))

    def status_log(self):
        return self.b.driver.execute_script(
            "return JSON.parse(sessionStorage.getItem('test.statusLog') || '[]')")

    def wait_for_status(self, text, timeout=60):
        """The record of the status line up to the first time it reads `text`."""
        def seen():
            log = self.status_log()
            for i, entry in enumerate(log):
                if entry["text"] == text:
                    return log[:i + 1]
            return None
        return self.b.wait_until(seen, timeout, "the status line to read %r (last seen: %r)"
                                 % (text, (self.status_log() or [{}])[-1].get("text")))

    def wait_for_reload(self):
        self.b.wait_until(lambda: self.b.driver.execute_script(
            "return !window.testPageBeforeReload && document.readyState === 'complete'"),
            15, "the page to reload")

    def listed_names(self):
        return [item.get_attribute("title") for item in self.b.find_all(".file-name")]

    # Cases

    def test_page_loads_clean_and_fits_the_screen(self):
        self.b.console_errors()
        self.open_page(record=False)
        self.assertEqual(self.b.console_errors(), [], "errors while loading")
        self.assertEqual(self.b.driver.title, "Beamlet Web Share")
        self.assertEqual(self.b.find("h1").text, "⚡ BEAMLET")
        self.assertEqual(self.b.find(".empty").text, "No files uploaded in Beamlet yet.")
        # Nothing wider than the screen: no sideways scrolling on a phone.
        self.assertTrue(self.b.driver.execute_script(
            "return document.documentElement.scrollWidth <= window.innerWidth"))
        if self.phone:
            self.assertEqual(self.b.driver.execute_script("return window.innerWidth"), 390)
            self.assertTrue(self.b.driver.execute_script("return navigator.maxTouchPoints > 0"))

    def test_single_files_arrive_byte_for_byte(self):
        for name, data in [("small.bin", os.urandom(200 * 1024)),
                           (TRICKY_NAME, "text with ünïcödé\n".encode() * 50)]:
            with self.subTest(name=name):
                self.program.clear_received()
                self.open_page()
                self.send_chosen([self.source(name, data)])
                log = self.wait_for_status("✅ File sent successfully!")
                self.assertIn("Sending %s..." % name,
                              [split_status(entry["text"])[0] for entry in log])
                self.assertEqual(read(os.path.join(self.program.received_dir, name)), data)
                self.wait_for_reload()
                self.assertEqual(self.listed_names(), [name])

    def test_several_files_go_one_after_another(self):
        names = ["one.txt", "two.txt", "three.txt"]
        paths = [self.source(name, name.encode() * 1000) for name in names]
        self.open_page()
        self.send_chosen(paths)
        log = self.wait_for_status("✅ 3 files sent successfully!")
        # Each announced in turn, with the button disabled until the last one is done.
        labels = [split_status(entry["text"])[0] for entry in log
                  if entry["text"].startswith("Sending")]
        self.assertEqual(list(dict.fromkeys(labels)),
                         ["Sending %s... (%d of 3)" % (name, i + 1)
                          for i, name in enumerate(names)])
        self.assertTrue(all(entry["disabled"] for entry in log[:-1]), log)
        self.assertFalse(log[-1]["disabled"])
        for name, path in zip(names, paths):
            self.assertEqual(read(os.path.join(self.program.received_dir, name)), read(path))
        self.wait_for_reload()
        self.assertEqual(sorted(self.listed_names()), sorted(names))

    def test_one_gib_file_streams_from_disk(self):
        # Sparse, with a few random blocks so that a misplaced piece shows.
        path = os.path.join(self.sources, "big.bin")
        size = 1 << 30
        with open(path, "wb") as f:
            f.truncate(size)
            for offset in (0, size // 3, size - 4096):
                f.seek(offset)
                f.write(os.urandom(4096))
        try:
            self.open_page()
            self.b.reset_renderer_peaks()
            self.send_chosen([path])
            log = self.wait_for_status("✅ File sent successfully!", timeout=600)
            peak = self.b.renderer_peak_bytes()
            received = os.path.join(self.program.received_dir, "big.bin")
            self.assertEqual(os.path.getsize(received), size)
            self.assertTrue(same_contents(path, received), "the received file differs")
            # The page hands the file to the browser to stream; it never holds it itself.
            self.assertLess(peak, 256 * MIB, "renderer peak %.0f MiB" % (peak / MIB))

            # Progress: the status line's percentage and the bar rise together; the button
            # stays disabled until the end.
            during = [entry for entry in log if entry["text"].startswith("Sending big.bin...")]
            shown = [split_status(entry["text"])[1] for entry in during]
            self.assertEqual(shown, sorted(shown))
            self.assertTrue(any(0 < percent < 100 for percent in shown), shown)
            self.assertEqual([entry["progress"] for entry in during], shown)
            self.assertTrue(all(entry["disabled"] for entry in during))
            self.assertIsNone(log[-1]["progress"], "the bar is hidden again at the end")
        finally:
            os.remove(path)
            self.program.clear_received()

    def test_failed_upload_shows_the_server_text(self):
        self.open_page()
        self.send_chosen([self.source("bad:name.txt", b"refused")])
        log = self.wait_for_status("❌ Failed: Error: Invalid file name")
        self.assertFalse(log[-1]["disabled"])
        self.assertEqual(self.b.find("#btnUpload").text, "SEND FILE")
        self.assertEqual(os.listdir(self.program.received_dir), [])

    def test_after_a_failure_the_next_file_still_goes(self):
        self.open_page()
        self.send_chosen([self.source("bad:name.txt", b"refused"),
                          self.source("after.txt", b"still sent")])
        failure = "❌ Failed: Error: Invalid file name (bad:name.txt)"
        self.wait_for_status(failure)
        self.assertEqual(read(os.path.join(self.program.received_dir, "after.txt")),
                         b"still sent")
        # The reload lists what arrived and the failure is still there to read.
        self.wait_for_reload()
        self.assertEqual(self.listed_names(), ["after.txt"])
        self.assertEqual(self.b.find("#status").text, failure)

    def test_listed_file_downloads_with_its_name_and_bytes(self):
        # (Chromium itself saves a double quote in a name as "_".)
        for name in ["report 1.pdf", "Ünïcödé notes 1.txt"]:
            with self.subTest(name=name):
                self.program.clear_received()
                data = os.urandom(64 * 1024)
                write(os.path.join(self.program.received_dir, name), data)
                self.open_page(record=False)
                self.b.press(self.b.find(".download"))
                target = os.path.join(self.downloads, name)
                self.b.wait_until(lambda: os.path.exists(target), 30,
                                  "%r in %s (has %s)" % (name, self.downloads,
                                                         os.listdir(self.downloads)))
                self.b.wait_until(lambda: read(target) == data, 10, "the whole download")

    def test_message_reaches_the_program(self):
        self.open_page(record=False)
        field = self.b.find("#msgText")
        self.b.press(field)
        field.send_keys("Hello from the browser ✨")
        self.b.press(self.b.find("button.accent"))
        self.assertEqual(self.b.wait_for_alert(), "Message sent to Beamlet!")
        self.assertEqual(field.get_attribute("value"), "")
        self.program.command("history")
        self.assertTrue(self.program.wait_for_output(
            "💬 Web Browser: Hello from the browser ✨"), self.program.output())

    def test_names_that_look_like_markup_show_literally(self):
        # Listed: a name with "<b>" (a "/" cannot be in a stored file's name).
        listed = "<b>x.txt"
        write(os.path.join(self.program.received_dir, listed), b"bold?")
        self.open_page()
        self.assertEqual(self.b.find(".file-name").text, "📄 " + listed)
        self.assertEqual(self.b.find_all(".files b"), [])
        # Being sent: a file the page gets under the name "<b>x</b>.txt".
        self.b.driver.execute_script("""
            const files = new DataTransfer();
            files.items.add(new File(['bold?'], arguments[0]));
            document.getElementById('uploadCard').dispatchEvent(
                new DragEvent('drop', {dataTransfer: files, bubbles: true, cancelable: true}));
        """, MARKUP_NAME)
        log = self.wait_for_status("✅ File sent successfully!")
        sending = [entry for entry in log if entry["text"].startswith("Sending")]
        self.assertEqual(split_status(sending[0]["text"])[0], "Sending %s..." % MARKUP_NAME)
        self.assertFalse(any("<b>" in entry["html"] for entry in log), log)

    def test_inputs_are_labelled_and_status_is_announced(self):
        self.open_page(record=False)
        # The bar is shown only during an upload; its label is checked as it would be then.
        self.b.driver.execute_script("document.getElementById('progress').hidden = false")
        for css, role, name in [("#fileInput", None, "Files to send"),
                                ("#btnUpload", "button", "SEND FILE"),
                                ("#progress", "progressbar", "Upload progress"),
                                ("#status", "status", None),
                                ("#msgText", "textbox", "Message"),
                                ("button.accent", "button", "SEND MESSAGE")]:
            with self.subTest(element=css):
                element = self.b.find(css)
                if role:
                    self.assertEqual(element.aria_role, role)
                if name:
                    self.assertEqual(element.accessible_name, name)

    def test_everything_works_by_keyboard(self):
        from selenium.webdriver.common.action_chains import ActionChains
        from selenium.webdriver.common.keys import Keys

        write(os.path.join(self.program.received_dir, "listed.txt"), b"listed")
        self.open_page()
        # The file chooser is the system's; choosing stands in for it.
        self.b.choose_files(self.b.find("#fileInput"), [self.source("keyed.txt", b"by keys")])

        def press(*keys):
            ActionChains(self.b.driver).send_keys(*keys).perform()

        def press_back(times):
            for _ in range(times):
                ActionChains(self.b.driver).key_down(Keys.SHIFT).send_keys(Keys.TAB) \
                    .key_up(Keys.SHIFT).perform()

        def focused():
            return self.b.driver.execute_script("""
                const e = document.activeElement;
                const style = getComputedStyle(e);
                const ring = (style.outlineStyle !== 'none' && style.outlineWidth !== '0px')
                             || style.boxShadow !== 'none';
                return [e.id || e.textContent.trim(), ring];""")

        order = []
        for _ in range(5):
            press(Keys.TAB)
            order.append(focused())
        self.assertEqual(order, [["fileInput", True], ["btnUpload", True], ["DOWNLOAD", True],
                                 ["msgText", True], ["SEND MESSAGE", True]])

        # Back to the upload button, and Enter sends the chosen file.
        press_back(3)
        self.assertEqual(focused()[0], "btnUpload")
        press(Keys.ENTER)
        self.wait_for_status("✅ File sent successfully!")
        self.assertEqual(read(os.path.join(self.program.received_dir, "keyed.txt")), b"by keys")

        # Typing a message and Enter sends it.
        self.wait_for_reload()
        for _ in range(len(self.listed_names()) + 3):
            press(Keys.TAB)
        self.assertEqual(focused()[0], "msgText")
        press("typed", Keys.ENTER)
        self.assertEqual(self.b.wait_for_alert(), "Message sent to Beamlet!")


class DesktopSharePage(SharePageCases, unittest.TestCase):
    phone = False

    def test_files_dropped_on_the_upload_card_are_sent(self):
        names = ["dropped one.txt", "dropped two.txt"]
        paths = [self.source(name, name.encode() * 100) for name in names]
        self.open_page()
        self.b.drop_files(self.b.find("#uploadCard"), paths)
        self.wait_for_status("✅ 2 files sent successfully!")
        for name, path in zip(names, paths):
            self.assertEqual(read(os.path.join(self.program.received_dir, name)), read(path))


class PhoneSharePage(SharePageCases, unittest.TestCase):
    phone = True


if __name__ == "__main__":
    run_suite(__name__)
