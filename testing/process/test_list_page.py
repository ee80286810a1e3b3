"""Process tests of `sgptlist --html` on a board's real files: the page as
written, then as headless Chromium reads and paints it. The browser part
is skipped, saying so, where chromium is not installed, except in CI
(CI=true), where .ci/run installs it."""

import html
import html.parser
import json
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import unittest
import zlib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from door_visit import Listing, expected_entry  # noqa: E402
from fixtures import CONFIG  # noqa: E402

from fixtures import SGPTLIST as PROGRAM  # noqa: E402

# Listings whose fields try every way into the page's markup, and one of
# full blocks, whose pixels are the value colour alone.
LISTINGS = [
    Listing("<script>alert(1)</script>", "2", "</span></div><img src=x onerror=alert(2)>",
            "24 hours", "555-0100", "\" onmouseover=\"alert(3)", "Jo 'Q' <b>Smith</b>",
            "<a href=\"http://example.org/\">free</a> &amp; &lt;", "<!-- --><style>*{}</style>",
            "Caf\x82 \x8e\xaf", 2400, 19200),
    Listing("\xdb" * 25, "2", "\xdb" * 20, "\xdb" * 14, "\xdb" * 14, "\xdb" * 14, "\xdb" * 20,
            "\xdb" * 40, "\xdb" * 40, "\xdb" * 20, 2400, 19200),
]

# The page's own elements and attributes; nothing else may be in the DOM.
ELEMENTS = {"html", "head", "meta", "title", "style", "body", "header", "h1", "p", "main",
            "article", "div", "span", "footer"}
CLASSES = {"e", "r", "c", "k", "v", "g"}

# The bulletin's colours on a PC: ESC[34;40m, ESC[37;40m, ESC[32;40m.
BLUE, WHITE, GREEN = (0, 0, 0xAA), (0xAA, 0xAA, 0xAA), (0, 0xAA, 0)


def plain_lines(listing):
    """The lines of the listing's plain entry as text, lead-in left out."""
    text = expected_entry(listing, False).decode("cp437")
    return text.split("\r\n")[2:-1]


class Dom(html.parser.HTMLParser):
    """The elements of a page and the text of each line of each listing."""

    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.elements = []
        self.listings = []
        self.depth = None
        self.line = None

    def handle_starttag(self, tag, attrs):
        self.elements.append((tag, attrs))
        if tag == "article":
            self.listings.append([])
        elif tag == "div" and self.listings:
            self.line = ""

    def handle_endtag(self, tag):
        if tag == "div" and self.line is not None:
            self.listings[-1].append(self.line)
            self.line = None

    def handle_data(self, data):
        if self.line is not None:
            self.line += data


def parse(page):
    dom = Dom()
    dom.feed(page)
    dom.close()
    return dom


def read_png(path):
    """The pixels of an 8-bit RGB or RGBA PNG as rows of (r, g, b)."""
    with open(path, "rb") as file:
        data = file.read()
    assert data[:8] == b"\x89PNG\r\n\x1a\n"
    at, idat = 8, b""
    while at < len(data):
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        chunk = data[at + 8:at + 8 + length]
        at += 12 + length
        if kind == b"IHDR":
            width, height, depth, colour = struct.unpack(">IIBB", chunk[:10])
            assert depth == 8 and colour in (2, 6), (depth, colour)
            channels = 3 if colour == 2 else 4
        elif kind == b"IDAT":
            idat += chunk
    raw = zlib.decompress(idat)
    stride = width * channels
    rows, previous, at = [], bytearray(stride), 0
    for _ in range(height):
        kind, line = raw[at], bytearray(raw[at + 1:at + 1 + stride])
        at += 1 + stride
        for i in range(stride):
            a = line[i - channels] if i >= channels else 0
            b = previous[i]
            c = previous[i - channels] if i >= channels else 0
            if kind == 1:
                line[i] = (line[i] + a) & 255
            elif kind == 2:
                line[i] = (line[i] + b) & 255
            elif kind == 3:
                line[i] = (line[i] + (a + b) // 2) & 255
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append([tuple(line[x * channels:x * channels + 3]) for x in range(width)])
        previous = line
    return rows


def hue(pixel):
    """Which of the bulletin's colours a pixel is a shade of (text on black
    is drawn in shades of its colour), or 'other'."""
    r, g, b = pixel
    if r == g == b:
        return "white"
    if r == g == 0:
        return "blue"
    if r == b == 0:
        return "green"
    return "other"


def painted_lines(rows):
    """The rows of text as painted: for each band of rows with ink, its runs
    of colour from left to right (shades joined, black skipped) and the
    brightest pixel of each colour."""
    bands, band = [], []
    for row in rows:
        if any(p != (0, 0, 0) for p in row):
            band.append(row)
        elif band:
            bands.append(band)
            band = []
    lines = []
    for band in bands:
        columns = list(zip(*band))
        runs, brightest = [], {}
        for column in columns:
            inked = [p for p in column if p != (0, 0, 0)]
            if not inked:
                continue
            for p in inked:
                name = hue(p)
                if sum(p) > sum(brightest.get(name, (0, 0, 0))):
                    brightest[name] = p
            name = max(set(map(hue, inked)), key=lambda n: sum(hue(p) == n for p in inked))
            if not runs or runs[-1] != name:
                runs.append(name)
        lines.append((runs, brightest))
    return lines


class ListPageTest(unittest.TestCase):
    def setUp(self):
        scratch = tempfile.TemporaryDirectory()
        self.addCleanup(scratch.cleanup)
        self.dir = scratch.name
        os.makedirs(os.path.join(self.dir, "BULL"))
        self.write("SGPT.CFG", CONFIG)
        for name, ansi in (("BULL/BULL1.SCR", True), ("BULL/BULL1.BBS", False)):
            self.write(name, b"".join(expected_entry(l, ansi) for l in LISTINGS))

    def write(self, name, data):
        with open(os.path.join(self.dir, name), "wb") as file:
            file.write(data)

    def make_page(self, *args):
        result = subprocess.run([PROGRAM, "--html", "page.html", *args], cwd=self.dir,
                                capture_output=True, stdin=subprocess.DEVNULL, timeout=30)
        self.assertEqual((result.returncode, result.stdout, result.stderr), (0, b"", b""))
        path = os.path.join(self.dir, "page.html")
        with open(path, "rb") as file:
            return path, file.read().decode("utf-8")

    def check_dom(self, dom, listings):
        for tag, attrs in dom.elements:
            self.assertIn(tag, ELEMENTS)
            for name, value in attrs:
                if tag == "span" or tag == "div":
                    self.assertEqual(name, "class")
                    self.assertIn(value, CLASSES)
                elif tag == "article":
                    self.assertIn((name, value), [("class", "e"), ("id", "listing-1"),
                                                  ("id", "listing-2")])
                else:
                    self.assertIn(name, ("lang", "charset", "http-equiv", "content", "name"))
        self.assertEqual(dom.listings, [plain_lines(l) for l in listings])

    def test_the_page_holds_the_listings_as_text_only(self):
        _, page = self.make_page()
        self.assertTrue(page.startswith("<!DOCTYPE html>\n"))
        self.assertIn("<title>BBS listings of The Lamplight BBS</title>", page)
        self.check_dom(parse(page), LISTINGS)
        _, page = self.make_page("--search", "\u2588\u2588\u2588")
        self.check_dom(parse(page), LISTINGS[1:])
        self.assertIn("<p>1 listing.</p>", page)

    def chromium(self, *args):
        browser = shutil.which("chromium")
        if browser is None:
            if os.environ.get("CI") == "true":
                self.fail("chromium is not installed; .ci/run installs it")
            self.skipTest("chromium is not installed (apt-get install chromium): "
                          "the page is not tried in a browser")
        profile = tempfile.TemporaryDirectory()
        self.addCleanup(profile.cleanup)
        result = subprocess.run(
            [browser, "--headless", "--no-sandbox", "--disable-gpu", "--no-first-run",
             "--user-data-dir=" + profile.name, "--hide-scrollbars", *args],
            capture_output=True, stdin=subprocess.DEVNULL, timeout=90)
        self.assertEqual(result.returncode, 0, result.stderr[-2000:])
        return result.stdout

    def test_a_browser_builds_no_element_of_a_listings_text(self):
        path, _ = self.make_page()
        dom = self.chromium("--dump-dom", "file://" + path).decode("utf-8")
        self.check_dom(parse(dom), LISTINGS)

    def test_a_phone_and_an_80_column_window_show_the_page_without_scrolling_sideways(self):
        path, page = self.make_page("--search", "\u2588\u2588\u2588")
        # A copy of the page measures itself: its own policy lets no script run.
        start = page.index('<meta http-equiv="Content-Security-Policy"')
        page = page[:start] + page[page.index(">", start) + 1:]
        measure = (
            "<script>const rows = [...document.querySelectorAll('article div')]"
            ".filter(d => d.querySelectorAll('.c').length == 2).map(d => {"
            "const [l, r] = d.querySelectorAll('.c');"
            "return r.getBoundingClientRect().top > l.getBoundingClientRect().top + 1"
            " ? 'stacked' : 'side by side'});"
            "document.body.setAttribute('data-measured', JSON.stringify({rows,"
            " wide: document.documentElement.scrollWidth, window: innerWidth}));</script>")
        copy = os.path.join(self.dir, "measured.html")
        with open(copy, "w", encoding="utf-8") as file:
            file.write(page.replace("</body>", measure + "</body>"))
        for width, layout in ((360, "stacked"), (640, "side by side")):
            dom = self.chromium("--window-size=%d,800" % width, "--dump-dom", "file://" + copy)
            text = dom.decode("utf-8")
            found = text.index('data-measured="') + len('data-measured="')
            measured = json.loads(html.unescape(text[found:text.index('"', found)]))
            self.assertEqual(measured["rows"], [layout] * 4, (width, measured))
            self.assertLessEqual(measured["wide"], measured["window"], (width, measured))

    def test_a_browser_paints_labels_values_and_rules_in_the_bulletins_colours(self):
        path, _ = self.make_page("--search", "\u2588\u2588\u2588")
        shot = os.path.join(self.dir, "shot.png")
        self.chromium("--window-size=1000,700", "--screenshot=" + shot, "file://" + path)
        lines = painted_lines(read_png(shot))
        # From the listing's opening rule: the heading and its note come first.
        start = next(i for i, (runs, _) in enumerate(lines) if runs == ["blue"])
        expected = ([["blue"]] + [["white", "green", "white", "green"]] * 4 +
                    [["white"], ["green"], ["green"], ["blue"]])
        listing = lines[start:start + len(expected)]
        self.assertEqual([runs for runs, _ in listing], expected, lines)
        colours = {"blue": BLUE, "white": WHITE, "green": GREEN}
        for runs, brightest in listing:
            for name in runs:
                self.assertEqual(brightest[name], colours[name], (runs, brightest))


if __name__ == "__main__":
    unittest.main()
