#!/usr/bin/env python3
"""Draws the program's small PNG images (icons, style-sheet arrows, logo).

Run from anywhere: python3 resources/tools/make_images.py
Writes into resources/images/. Only the standard library is used.
"""
import math
import os
import struct
import zlib

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "images")


class Canvas:
    def __init__(self, w, h):
        self.w, self.h = w, h
        self.px = [[(0, 0, 0, 0) for _ in range(w)] for _ in range(h)]

    def blend(self, x, y, c, cover=1.0):
        if not (0 <= x < self.w and 0 <= y < self.h) or cover <= 0:
            return
        r, g, b, a = c
        a = a * min(cover, 1.0) / 255.0
        dr, dg, db, da = self.px[y][x]
        da /= 255.0
        oa = a + da * (1 - a)
        if oa <= 0:
            return
        mix = lambda s, d: (s * a + d * da * (1 - a)) / oa
        self.px[y][x] = (int(round(mix(r, dr))), int(round(mix(g, dg))), int(round(mix(b, db))),
                         int(round(oa * 255)))

    def _cover(self, inside, x, y, n=4):
        hit = 0
        for i in range(n):
            for j in range(n):
                if inside(x + (i + 0.5) / n, y + (j + 0.5) / n):
                    hit += 1
        return hit / (n * n)

    def shape(self, inside, c, box=None):
        x0, y0, x1, y1 = box or (0, 0, self.w, self.h)
        for y in range(max(0, int(y0)), min(self.h, int(math.ceil(y1)) + 1)):
            for x in range(max(0, int(x0)), min(self.w, int(math.ceil(x1)) + 1)):
                self.blend(x, y, c, self._cover(inside, x, y))

    def rect(self, x0, y0, x1, y1, c):
        self.shape(lambda x, y: x0 <= x < x1 and y0 <= y < y1, c, (x0, y0, x1, y1))

    def circle(self, cx, cy, r, c):
        self.shape(lambda x, y: (x - cx) ** 2 + (y - cy) ** 2 <= r * r, c, (cx - r, cy - r, cx + r, cy + r))

    def ring(self, cx, cy, r, width, c):
        self.shape(lambda x, y: (r - width) ** 2 <= (x - cx) ** 2 + (y - cy) ** 2 <= r * r, c,
                   (cx - r, cy - r, cx + r, cy + r))

    def polygon(self, pts, c):
        def inside(x, y):
            odd = False
            j = len(pts) - 1
            for i in range(len(pts)):
                xi, yi = pts[i]
                xj, yj = pts[j]
                if (yi > y) != (yj > y) and x < (xj - xi) * (y - yi) / (yj - yi) + xi:
                    odd = not odd
                j = i
            return odd
        xs = [p[0] for p in pts]
        ys = [p[1] for p in pts]
        self.shape(inside, c, (min(xs), min(ys), max(xs), max(ys)))

    def line(self, x0, y0, x1, y1, width, c):
        dx, dy = x1 - x0, y1 - y0
        length2 = dx * dx + dy * dy or 1e-9

        def inside(x, y):
            t = max(0.0, min(1.0, ((x - x0) * dx + (y - y0) * dy) / length2))
            px, py = x0 + t * dx, y0 + t * dy
            return (x - px) ** 2 + (y - py) ** 2 <= (width / 2.0) ** 2
        pad = width
        self.shape(inside, c, (min(x0, x1) - pad, min(y0, y1) - pad, max(x0, x1) + pad, max(y0, y1) + pad))

    def gradient_rect(self, x0, y0, x1, y1, top, bottom):
        for y in range(int(y0), int(y1)):
            t = (y - y0) / max(1, (y1 - y0 - 1))
            c = tuple(int(round(top[i] + (bottom[i] - top[i]) * t)) for i in range(4))
            self.rect(x0, y, x1, y + 1, c)

    def save(self, name):
        raw = b"".join(b"\x00" + bytes(v for p in row for v in p) for row in self.px)

        def chunk(tag, data):
            body = tag + data
            return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)
        png = (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", self.w, self.h, 8, 6, 0, 0, 0))
               + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))
        with open(os.path.join(OUT, name), "wb") as f:
            f.write(png)


HIGHLIGHT = (60, 180, 255, 255)      # highlight colour of the theme
ORANGE = (255, 170, 40, 255)
GREY = (200, 200, 200, 255)
DARK = (60, 60, 64, 255)
WHITE = (245, 245, 245, 255)
RED = (220, 50, 40, 255)
GREEN = (60, 190, 80, 255)
BLUE = (50, 110, 230, 255)


def disk_stack(c, x0, y0, w, h, colour):
    """A database symbol: three stacked discs."""
    for k in range(3):
        top = y0 + k * h / 3.2
        c.rect(x0, top + h / 10, x0 + w, top + h / 3.2 + h / 10, colour)
        c.shape(lambda x, y, t=top: ((x - (x0 + w / 2)) / (w / 2)) ** 2 + ((y - (t + h / 10)) / (h / 10)) ** 2 <= 1,
                tuple(min(255, v + 40) if i < 3 else v for i, v in enumerate(colour)))
    c.shape(lambda x, y: ((x - (x0 + w / 2)) / (w / 2)) ** 2 + ((y - (y0 + 3 * h / 3.2 + h / 10)) / (h / 10)) ** 2 <= 1,
            colour)


def icon_db16():
    c = Canvas(16, 16)
    disk_stack(c, 2, 1, 12, 12, (90, 140, 200, 255))
    c.save("db16x16.png")


def icon_db_generate_kdm():
    c = Canvas(16, 16)
    disk_stack(c, 1, 1, 10, 11, (90, 140, 200, 255))
    c.circle(11.5, 11.5, 3, ORANGE)          # key bow
    c.circle(11.5, 11.5, 1.2, (0, 0, 0, 0))
    c.ring(11.5, 11.5, 3, 1.6, ORANGE)
    c.line(9, 14, 5, 15.5, 1.6, ORANGE)
    c.save("db_generateKDM.png")


def icon_db_status():
    c = Canvas(16, 16)
    disk_stack(c, 1, 1, 10, 11, (90, 140, 200, 255))
    c.circle(12, 12, 3.5, GREEN)
    c.save("db_status.png")


def icon_clip():
    c = Canvas(16, 16)
    c.rect(1, 3, 15, 13, DARK)
    c.rect(3, 5, 13, 11, (120, 170, 230, 255))
    for x in range(2, 15, 3):
        c.rect(x, 3.5, x + 1.5, 4.5, WHITE)
        c.rect(x, 11.5, x + 1.5, 12.5, WHITE)
    c.save("Clip16x16.png")


def icon_3d_glasses():
    c = Canvas(16, 16)
    c.rect(1, 6, 15, 7, GREY)
    c.rect(1.5, 6.5, 7, 11, RED)
    c.rect(9, 6.5, 14.5, 11, (40, 200, 220, 255))
    c.rect(7, 7, 9, 8, GREY)
    c.save("3d_glasses.png")


def icon_scaling():
    c = Canvas(16, 16)
    c.rect(1, 1, 15, 15, (90, 90, 96, 255))
    c.rect(2, 2, 14, 14, (40, 40, 44, 255))
    c.rect(2, 8, 8, 14, (120, 170, 230, 255))
    c.line(8, 8, 13, 3, 1.5, HIGHLIGHT)
    c.polygon([(13.5, 2.5), (9.5, 2.5), (13.5, 6.5)], HIGHLIGHT)
    c.save("scaling.png")


def icon_wizard():
    c = Canvas(16, 16)
    c.line(2, 14, 11, 5, 2, (150, 110, 70, 255))
    star = []
    for k in range(10):
        r = 4 if k % 2 == 0 else 1.7
        a = -math.pi / 2 + k * math.pi / 5
        star.append((11.5 + r * math.cos(a), 4.5 + r * math.sin(a)))
    c.polygon(star, ORANGE)
    c.save("wizard.png")


def icon_font():
    c = Canvas(16, 16)
    c.polygon([(2, 14), (6.5, 2), (9.5, 2), (14, 14), (11.5, 14), (8, 4.5), (4.5, 14)], WHITE)
    c.rect(5, 9, 11, 10.6, WHITE)
    c.save("font.png")


def icon_color():
    c = Canvas(16, 16)
    c.circle(6, 6, 4.2, (230, 40, 40, 200))
    c.circle(10, 6, 4.2, (40, 200, 60, 200))
    c.circle(8, 10, 4.2, (50, 90, 240, 200))
    c.save("color.png")


def icon_cancel():
    c = Canvas(16, 16)
    c.circle(8, 8, 7, RED)
    c.line(5, 5, 11, 11, 2, WHITE)
    c.line(11, 5, 5, 11, 2, WHITE)
    c.save("button_cancel.png")


def icon_folder():
    c = Canvas(16, 16)
    c.polygon([(1, 3), (6, 3), (7.5, 5), (15, 5), (15, 14), (1, 14)], (220, 170, 60, 255))
    c.rect(1, 6.5, 15, 14, (245, 200, 90, 255))
    c.rect(4, 8, 12, 12.5, (120, 170, 230, 255))
    c.save("folder_image.png")


def icon_chart():
    c = Canvas(16, 16)
    c.rect(1, 14, 15, 15, GREY)
    c.rect(1, 1, 2, 15, GREY)
    pts = [(2, 13), (5, 11), (8, 8), (11, 5), (14, 2)]
    for a, b in zip(pts, pts[1:]):
        c.line(a[0], a[1], b[0], b[1], 1.4, HIGHLIGHT)
    c.save("chart.png")


def icon_ball(name, colour):
    c = Canvas(16, 16)
    c.circle(8, 8, 6.5, colour)
    c.circle(6, 6, 2, (255, 255, 255, 110))
    c.save(name)


def icon_17():
    c = Canvas(16, 16)   # a certificate sheet with a seal
    c.rect(2, 1, 14, 15, WHITE)
    for y in (3, 5, 7):
        c.rect(4, y, 12, y + 0.8, (150, 150, 150, 255))
    c.circle(10, 11.5, 2.6, RED)
    c.save("17.png")


def app_icon():
    c = Canvas(64, 64)
    c.circle(32, 32, 30, (40, 40, 46, 255))
    c.ring(32, 32, 30, 3, HIGHLIGHT)
    # a film frame with a lens flare
    c.rect(14, 20, 50, 44, (70, 70, 78, 255))
    c.rect(18, 24, 46, 40, (120, 170, 230, 255))
    for x in range(15, 50, 6):
        c.rect(x, 21, x + 3, 23, WHITE)
        c.rect(x, 41, x + 3, 43, WHITE)
    c.circle(38, 30, 5, (255, 230, 160, 230))
    c.save("LumoraSchedule.png")


def logo():
    c = Canvas(128, 64)
    c.gradient_rect(0, 0, 128, 64, (35, 35, 40, 255), (20, 20, 24, 255))
    # a stylised "K": upright and two arms
    c.rect(14, 10, 24, 54, HIGHLIGHT)
    c.polygon([(24, 30), (44, 10), (56, 10), (30, 34)], HIGHLIGHT)
    c.polygon([(28, 32), (56, 54), (44, 54), (24, 36)], HIGHLIGHT)
    # three bars: a stylised film strip
    for k, x in enumerate((66, 84, 102)):
        c.rect(x, 18 + k * 4, x + 12, 46, (200, 200, 205, 255))
        c.rect(x + 3, 22 + k * 4, x + 9, 42, (70, 120, 190, 255))
    c.save("korvel128x64.png")


def stylesheet_images():
    # sizegrip: dotted diagonal
    c = Canvas(12, 12)
    for i in range(3):
        for j in range(3 - i):
            c.rect(9 - 3 * j - (0), 9 - 3 * i, 11 - 3 * j, 11 - 3 * i, GREY)
    c.save("sizegrip.png")

    def arrow(name, up, colour, w=9, h=6):
        cv = Canvas(w, h)
        if up:
            cv.polygon([(0.5, h - 0.5), (w / 2.0, 0.5), (w - 0.5, h - 0.5)], colour)
        else:
            cv.polygon([(0.5, 0.5), (w / 2.0, h - 0.5), (w - 0.5, 0.5)], colour)
        cv.save(name)
    arrow("spinup.png", True, GREY, 7, 5)
    arrow("spinup_hover.png", True, WHITE, 7, 5)
    arrow("spinup_pressed.png", True, HIGHLIGHT, 7, 5)
    arrow("up_arrow.png", True, GREY)
    arrow("up_arrow_disabled.png", True, (100, 100, 100, 255))
    arrow("down_arrow.png", False, GREY)
    arrow("down_arrow_disabled.png", False, (100, 100, 100, 255))

    branch_colour = (120, 120, 120, 255)
    c = Canvas(16, 16)
    c.rect(7.5, 0, 8.5, 8.5, branch_colour)
    c.rect(8, 7.5, 16, 8.5, branch_colour)
    c.save("branch-end.png")
    c = Canvas(16, 16)
    c.rect(7.5, 0, 8.5, 16, branch_colour)
    c.rect(8, 7.5, 16, 8.5, branch_colour)
    c.save("branch-more.png")
    c = Canvas(16, 16)
    c.rect(7.5, 0, 8.5, 16, branch_colour)
    c.save("vline.png")
    c = Canvas(10, 10)
    c.polygon([(2.5, 1), (8, 5), (2.5, 9)], GREY)
    c.save("collapsed.png")
    c = Canvas(10, 10)
    c.polygon([(1, 2.5), (9, 2.5), (5, 8)], GREY)
    c.save("expanded.png")


def main():
    os.makedirs(OUT, exist_ok=True)
    logo()
    app_icon()
    icon_db16()
    icon_db_generate_kdm()
    icon_db_status()
    icon_clip()
    icon_3d_glasses()
    icon_scaling()
    icon_wizard()
    icon_font()
    icon_color()
    icon_cancel()
    icon_folder()
    icon_chart()
    icon_ball("ball_red.png", RED)
    icon_ball("ball_green.png", GREEN)
    icon_ball("ball_blue.png", BLUE)
    icon_17()
    stylesheet_images()


if __name__ == "__main__":
    main()
