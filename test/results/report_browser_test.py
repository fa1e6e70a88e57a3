#!/usr/bin/env python3
"""The HTML report as a browser sees it: the page of three gathered machines (one of which never answered) parsed
as HTML, every element closed in order, nothing fetched from outside; then opened in headless Chromium, whose
screenshot must show the table's text and both machines' bars in the charts.

usage: report_browser_test.py PIXTIMER_RESULTS
Exit 77 (skipped) without Chromium.
"""
import html.parser
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import zlib

SKIP = 77
RATES = (8809.387, 4919.556, 36696.745, 581.306, 3384.016, 11554.935)
HEADER = (
    "\n\n       DID Ovevo Rava Version 1.1, {date}\n                 Portable edition for Linux\n\n"
    "                    Via Watcom Version 11\n\n"
    "               .......... Millions of Pixels Per Second ...........\n\n"
    " Wide High Col Putimage  Ellipse Rectfill SetPixel DrawLine  Get/Put\n\n"
)
# The first two colours of the charts' palette, as 8-bit RGB.
SERIES_COLOURS = ((0, 115, 179), (230, 158, 0))
VOID = {"meta", "br", "hr", "img", "input", "link", "col", "area", "base", "source", "wbr"}


def gathering(folder, factor, date, label):
    os.makedirs(folder)
    log = HEADER.format(date=date)
    for colours in (16, 256):
        for p in (1, 2, 3):
            r = [x * factor * (1 + 0.02 * p) * (1 if colours == 16 else 1.4) for x in RATES]
            log += "%5d %4d %3d " % (640, 480, colours) + " ".join("%8.3f" % x for x in r) + "\n"
    with open(os.path.join(folder, "VideoLOG.txt"), "w", newline="\r\n") as f:
        f.write(log)
    with open(os.path.join(folder, "facts.json"), "w") as f:
        f.write('{"label": %s, "hostname": "h", "cpu": "Test CPU", "cores": 4, "memory_mb": 8192}\n' % label)


class Checker(html.parser.HTMLParser):
    """Every element closed in the order opened; what the page would fetch; the text of the table headers."""

    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.stack, self.problems, self.headers, self.counts = [], [], [], {}
        self.in_th = False

    def handle_starttag(self, tag, attrs):
        self.counts[tag] = self.counts.get(tag, 0) + 1
        for name, value in attrs:
            if name in ("src", "href", "xlink:href") and value and not value.startswith("#"):
                self.problems.append(f"<{tag} {name}={value!r}> would fetch something")
        if tag == "th":
            self.in_th = True
            self.headers.append("")
        if tag not in VOID:
            self.stack.append((tag, self.getpos()))

    def handle_startendtag(self, tag, attrs):
        self.counts[tag] = self.counts.get(tag, 0) + 1

    def handle_endtag(self, tag):
        if tag == "th":
            self.in_th = False
        if not self.stack or self.stack[-1][0] != tag:
            self.problems.append(f"</{tag}> at {self.getpos()} closes {self.stack[-1] if self.stack else 'nothing'}")
            return
        self.stack.pop()

    def handle_data(self, data):
        if self.in_th:
            self.headers[-1] += data
        if any(ord(c) < 0x20 and c not in "\t\n\r" for c in data):
            self.problems.append(f"a control byte in the text {data!r}")


def png_pixels(path):
    """The RGB(A) rows of an 8-bit PNG, unfiltered."""
    data = open(path, "rb").read()
    assert data[:8] == b"\x89PNG\r\n\x1a\n", "not a PNG"
    pos, idat = 8, b""
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos : pos + 8])
        body = data[pos + 8 : pos + 8 + length]
        if kind == b"IHDR":
            width, height, depth, colour_type = struct.unpack(">IIBB", body[:10])
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    assert depth == 8 and colour_type in (2, 6), f"PNG of depth {depth}, colour type {colour_type}"
    channels = 3 if colour_type == 2 else 4
    raw = zlib.decompress(idat)
    stride = width * channels
    rows, previous = [], bytearray(stride)
    for y in range(height):
        kind = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1 : (y + 1) * (stride + 1)])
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
        rows.append(line)
        previous = line
    return width, height, channels, rows


def main():
    results = sys.argv[1]
    chromium = shutil.which("chromium") or shutil.which("chromium-browser")
    if not chromium:
        print("skipped: chromium is not installed (packages/report.list)")
        return SKIP
    problems = []
    with tempfile.TemporaryDirectory() as work:
        collected = os.path.join(work, "collected")
        gathering(os.path.join(collected, "alpha", "20261221T080000Z"), 1.0, "Mon Dec 21 08:00:00 2026", "null")
        gathering(os.path.join(collected, "beta", "20261221T080000Z"), 1.6, "Mon Dec 21 08:01:00 2026",
                  '"Beta\\u001b[31m <i>"')
        os.makedirs(os.path.join(collected, "ghost", "20261221T080000Z"))
        with open(os.path.join(collected, "ghost", "20261221T080000Z", "failure.txt"), "w") as f:
            f.write("unreachable: the host did not answer over SSH\n")
        page = os.path.join(work, "report.html")
        run = subprocess.run([results, "report", collected, "-o", page], capture_output=True, text=True)
        if run.returncode != 1 or "ghost" not in run.stderr or not os.path.exists(page):
            print(f"report: exit {run.returncode}, {run.stderr}", file=sys.stderr)
            return 1

        checker = Checker()
        checker.feed(open(page, encoding="utf-8").read())
        checker.close()
        problems += checker.problems
        if checker.stack:
            problems.append(f"never closed: {checker.stack}")
        for tag, want in (("html", 1), ("svg", 2), ("script", 0), ("link", 0), ("img", 0), ("iframe", 0)):
            if checker.counts.get(tag, 0) != want:
                problems.append(f"{checker.counts.get(tag, 0)} <{tag}>, not {want}")
        if checker.counts.get("table", 0) != 3:
            problems.append(f"{checker.counts.get('table', 0)} tables, not two of rates and one of machines")
        if not any(h.startswith("Beta\\x1b[31m <i>") for h in checker.headers):
            problems.append(f"beta's escaped label is no column header: {checker.headers}")

        shot = os.path.join(work, "shot.png")
        command = [chromium, "--headless", "--disable-gpu", "--no-first-run", "--disable-background-networking",
                   "--disable-component-update", "--disable-sync", f"--user-data-dir={work}/profile",
                   "--hide-scrollbars", "--window-size=1200,2600", f"--screenshot={shot}", "file://" + page]
        if hasattr(os, "geteuid") and os.geteuid() == 0:
            command.insert(1, "--no-sandbox")
        try:
            browser = subprocess.run(command, capture_output=True, text=True, timeout=120)
        except subprocess.TimeoutExpired:
            print("chromium took more than 120 s for the screenshot", file=sys.stderr)
            return 1
        if not os.path.exists(shot):
            print(f"chromium made no screenshot (exit {browser.returncode}): {browser.stderr[-2000:]}",
                  file=sys.stderr)
            return 1
        width, height, channels, rows = png_pixels(shot)
        dark, coloured = 0, [0, 0]
        for line in rows:
            for x in range(0, width * channels, channels):
                r, g, b = line[x], line[x + 1], line[x + 2]
                if r < 90 and g < 90 and b < 90:
                    dark += 1
                for s, (cr, cg, cb) in enumerate(SERIES_COLOURS):
                    if abs(r - cr) < 30 and abs(g - cg) < 30 and abs(b - cb) < 30:
                        coloured[s] += 1
        # Text of the tables and charts, and the bars of both machines, each in thousands of pixels.
        if dark < 2000:
            problems.append(f"the screenshot is blank or nearly: {dark} dark pixels")
        for s, count in enumerate(coloured):
            if count < 2000:
                problems.append(f"{count} pixels of machine {s + 1}'s bars in the screenshot")
        print(f"report: {width} x {height} screenshot, {dark} text pixels, bars {coloured[0]} and {coloured[1]}")
    for p in problems:
        print(p, file=sys.stderr)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
