"""Pictures of the share page in headless Chromium, at a desktop's size and at a phone's: empty,
with files, and while files are being sent; and of the remote-control page at a phone's size,
before and after the phone is allowed, turned sideways, and at a desktop's size. A tool for looking, not a test (scripts/screenshots).
Usage: page_screenshots.py OUTPUT_DIR"""

import base64
import os
import sys

from browser_support import MIB, PHONE_SIZE, Browser, Program

# Made-up files of the kinds people send, for the list.
LISTED = ["IMG_20240612_181455.jpg", "Holiday plan (final).pdf", "Präsentation Q3.pptx",
          "voice note 12.m4a", "a very long file name that does not fit on one line of a phone.zip"]


def capture(browser, path):
    """The whole page, not only what fits on the screen."""
    width, height = browser.driver.execute_script(
        "return [document.documentElement.scrollWidth, document.documentElement.scrollHeight]")
    shot = browser.driver.execute_cdp_cmd("Page.captureScreenshot", {
        "format": "png", "captureBeyondViewport": True,
        "clip": {"x": 0, "y": 0, "width": width, "height": height, "scale": 1}})
    with open(path, "wb") as f:
        f.write(base64.b64decode(shot["data"]))
    print(path)


def pictures(program, browser, size_name, out):
    sources = os.path.join(program.home, "to-send")
    os.makedirs(sources, exist_ok=True)

    program.clear_received()
    browser.open(program.url("/"))
    capture(browser, os.path.join(out, "share-page-%s-empty.png" % size_name))

    for name in LISTED:
        with open(os.path.join(program.received_dir, name), "wb") as f:
            f.write(b"x")
    browser.open(program.url("/"))
    capture(browser, os.path.join(out, "share-page-%s-files.png" % size_name))
    if not browser.phone:
        # Files held over the upload card, about to be dropped.
        held = os.path.join(sources, "dragged.jpg")
        open(held, "wb").close()
        browser.drag_files_over(browser.find("#uploadCard"), [held])
        capture(browser, os.path.join(out, "share-page-%s-dragging.png" % size_name))
        browser.cancel_drag()

    # A slow link keeps the upload going long enough to be seen.
    paths = []
    for name in ["Holiday video.mp4", "IMG_0420.heic"]:
        path = os.path.join(sources, name)
        with open(path, "wb") as f:
            f.truncate(64 * MIB)
        paths.append(path)
    browser.driver.execute_cdp_cmd("Network.enable", {})
    browser.driver.execute_cdp_cmd("Network.emulateNetworkConditions", {
        "offline": False, "latency": 0, "downloadThroughput": -1,
        "uploadThroughput": 16 * MIB})
    browser.choose_files(browser.find("#fileInput"), paths)
    browser.press(browser.find("#btnUpload"))
    browser.wait_until(lambda: browser.driver.execute_script(
        "const bar = document.getElementById('progress');"
        "return !bar.hidden && bar.value >= 40"), 120, "the upload to be under way")
    capture(browser, os.path.join(out, "share-page-%s-sending.png" % size_name))
    browser.driver.execute_cdp_cmd("Network.emulateNetworkConditions", {
        "offline": False, "latency": 0, "downloadThroughput": -1, "uploadThroughput": -1})
    browser.open("about:blank")


def remote_pictures(program, browser, out):
    browser.open(program.url("/remote"))
    allow = browser.wait_until(
        lambda: [e for e in browser.find_all("#allowButton") if e.is_displayed()], 30,
        "the allow button")[0]
    capture(browser, os.path.join(out, "remote-page-phone-not-allowed.png"))
    browser.press(allow)
    program.wait_for_output("Pairing request: Web Browser")
    program.command("allow 127.0.0.1")
    browser.wait_until(lambda: browser.find("#touchpad").is_displayed(), 30, "the touchpad")
    capture(browser, os.path.join(out, "remote-page-phone-allowed.png"))
    width, height = PHONE_SIZE
    browser.driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride", {
        "width": height, "height": width, "deviceScaleFactor": 3, "mobile": True,
        "screenOrientation": {"type": "landscapePrimary", "angle": 90}})
    capture(browser, os.path.join(out, "remote-page-phone-sideways.png"))
    browser.driver.execute_cdp_cmd("Emulation.clearDeviceMetricsOverride", {})


def remote_desktop_picture(program, browser, out):
    """The page in a desktop browser of a computer already allowed (by the phone above)."""
    browser.open(program.url("/remote"))
    browser.wait_until(lambda: browser.find("#touchpad").is_displayed(), 30, "the touchpad")
    capture(browser, os.path.join(out, "remote-page-desktop.png"))


def main():
    out = os.path.abspath(sys.argv[1])
    os.makedirs(out, exist_ok=True)
    program = Program()
    try:
        for size_name, phone in [("phone", True), ("desktop", False)]:
            browser = Browser(phone=phone)
            try:
                pictures(program, browser, size_name, out)
                if phone:
                    remote_pictures(program, browser, out)
                else:
                    remote_desktop_picture(program, browser, out)
            finally:
                browser.quit()
    finally:
        program.stop()


if __name__ == "__main__":
    main()
