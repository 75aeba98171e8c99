#!/usr/bin/env python3
"""Draws the bundled toolbar pictures (16x16 PNG) used when the icon theme has none.

Run from this folder: python3 draw_icons.py
"""
import struct
import zlib

W = H = 16
INK = (40, 56, 90, 255)
PAPER = (250, 250, 245, 255)
BLUE = (52, 101, 164, 255)
GREEN = (78, 154, 6, 255)
RED = (204, 0, 0, 255)
YELLOW = (237, 212, 0, 255)
GREY = (136, 138, 133, 255)


class Canvas:
    def __init__(self):
        self.px = [[(0, 0, 0, 0)] * W for _ in range(H)]

    def dot(self, x, y, c):
        if 0 <= x < W and 0 <= y < H:
            self.px[y][x] = c

    def rect(self, x0, y0, x1, y1, fill=None, edge=None):
        for y in range(y0, y1 + 1):
            for x in range(x0, x1 + 1):
                border = x in (x0, x1) or y in (y0, y1)
                if border and edge:
                    self.dot(x, y, edge)
                elif fill:
                    self.dot(x, y, fill)

    def line(self, x0, y0, x1, y1, c):
        n = max(abs(x1 - x0), abs(y1 - y0), 1)
        for i in range(n + 1):
            self.dot(round(x0 + (x1 - x0) * i / n), round(y0 + (y1 - y0) * i / n), c)

    def tri(self, pts, c):
        (ax, ay), (bx, by), (cx, cy) = pts
        for y in range(H):
            for x in range(W):
                d1 = (x - bx) * (ay - by) - (ax - bx) * (y - by)
                d2 = (x - cx) * (by - cy) - (bx - cx) * (y - cy)
                d3 = (x - ax) * (cy - ay) - (cx - ax) * (y - ay)
                neg = d1 < 0 or d2 < 0 or d3 < 0
                pos = d1 > 0 or d2 > 0 or d3 > 0
                if not (neg and pos):
                    self.dot(x, y, c)

    def png(self, path):
        raw = b"".join(b"\0" + b"".join(bytes(p) for p in row) for row in self.px)
        def chunk(kind, data):
            return (struct.pack(">I", len(data)) + kind + data
                    + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF))
        with open(path, "wb") as f:
            f.write(b"\x89PNG\r\n\x1a\n")
            f.write(chunk(b"IHDR", struct.pack(">IIBBBBB", W, H, 8, 6, 0, 0, 0)))
            f.write(chunk(b"IDAT", zlib.compress(raw, 9)))
            f.write(chunk(b"IEND", b""))


def page(c):
    c.rect(3, 1, 12, 14, PAPER, INK)
    for y in (5, 8, 11):
        c.line(5, y, 10, y, GREY)


def new():
    c = Canvas(); page(c)
    c.tri(((10, 1), (12, 1), (12, 3)), YELLOW)
    return c


def open_():
    c = Canvas()
    c.rect(1, 4, 14, 13, YELLOW, INK)
    c.rect(1, 3, 6, 4, YELLOW, INK)
    c.line(3, 7, 14, 7, INK)
    return c


def save():
    c = Canvas()
    c.rect(1, 1, 14, 14, BLUE, INK)
    c.rect(4, 2, 11, 6, PAPER, INK)
    c.rect(5, 10, 10, 14, GREY, INK)
    return c


def undo():
    c = Canvas()
    c.tri(((1, 6), (6, 1), (6, 11)), BLUE)
    for x in range(6, 12):
        c.rect(x, 5, x, 7, BLUE)
    c.line(12, 6, 14, 9, BLUE); c.line(13, 6, 14, 8, BLUE)
    c.line(14, 9, 14, 13, BLUE); c.line(13, 9, 13, 13, BLUE)
    return c


def cut():
    c = Canvas()
    c.line(4, 1, 10, 10, INK); c.line(11, 1, 5, 10, INK)
    c.rect(2, 10, 6, 14, None, RED); c.rect(9, 10, 13, 14, None, RED)
    return c


def copy():
    c = Canvas()
    c.rect(1, 1, 9, 10, PAPER, INK)
    c.rect(6, 5, 14, 14, PAPER, INK)
    for y in (8, 11):
        c.line(8, y, 12, y, GREY)
    return c


def paste():
    c = Canvas()
    c.rect(2, 2, 12, 14, YELLOW, INK)
    c.rect(5, 1, 9, 3, GREY, INK)
    c.rect(7, 6, 14, 14, PAPER, INK)
    return c


def print_():
    c = Canvas()
    c.rect(4, 1, 11, 6, PAPER, INK)
    c.rect(1, 6, 14, 11, GREY, INK)
    c.rect(4, 10, 11, 14, PAPER, INK)
    c.dot(12, 8, GREEN)
    return c


def split():
    c = Canvas()
    c.rect(1, 1, 14, 14, PAPER, INK)
    c.rect(1, 7, 14, 8, BLUE)
    c.line(3, 4, 11, 4, GREY); c.line(3, 11, 11, 11, GREY)
    return c


def rerun():
    c = Canvas()
    c.tri(((4, 2), (4, 13), (13, 7)), GREEN)
    return c


def back():
    c = Canvas()
    c.tri(((1, 7), (7, 1), (7, 13)), BLUE)
    c.rect(7, 5, 14, 9, BLUE)
    return c


def forward():
    c = Canvas()
    c.tri(((14, 7), (8, 1), (8, 13)), BLUE)
    c.rect(1, 5, 8, 9, BLUE)
    return c


def stop():
    c = Canvas()
    c.rect(2, 2, 13, 13, RED, INK)
    c.line(5, 5, 10, 10, PAPER); c.line(10, 5, 5, 10, PAPER)
    return c


def refresh():
    c = Canvas()
    c.rect(3, 3, 12, 12, None, GREEN)
    c.rect(3, 3, 7, 3, (0, 0, 0, 0))
    c.tri(((6, 0), (10, 3), (6, 6)), GREEN)
    return c


def home():
    c = Canvas()
    c.tri(((1, 7), (8, 1), (14, 7)), RED)
    c.rect(3, 7, 12, 14, PAPER, INK)
    c.rect(6, 10, 9, 14, YELLOW, INK)
    return c


# The debugger's: a run with a breakpoint's dot, the three steps as arrows by a line of text,
# the end of a debug run.
def debugrun():
    c = Canvas()
    c.tri(((2, 2), (2, 13), (10, 7)), GREEN)
    c.rect(10, 10, 14, 14, RED, RED)
    c.dot(10, 10, (0, 0, 0, 0)); c.dot(14, 10, (0, 0, 0, 0))
    c.dot(10, 14, (0, 0, 0, 0)); c.dot(14, 14, (0, 0, 0, 0))
    return c


def stepover():
    c = Canvas()
    c.line(2, 9, 2, 5, BLUE); c.line(3, 4, 4, 3, BLUE); c.line(5, 2, 10, 2, BLUE)
    c.line(11, 3, 12, 4, BLUE); c.line(13, 5, 13, 7, BLUE)
    c.tri(((10, 7), (15, 7), (13, 10)), BLUE)
    c.rect(1, 12, 14, 13, GREY, GREY)
    return c


def stepinto():
    c = Canvas()
    c.rect(7, 1, 8, 7, BLUE, BLUE)
    c.tri(((4, 7), (11, 7), (7, 11)), BLUE)
    c.rect(1, 13, 14, 14, GREY, GREY)
    return c


def stepout():
    c = Canvas()
    c.rect(7, 5, 8, 11, BLUE, BLUE)
    c.tri(((4, 5), (11, 5), (7, 1)), BLUE)
    c.rect(1, 13, 14, 14, GREY, GREY)
    return c


def debugstop():
    c = Canvas()
    c.rect(3, 3, 12, 12, RED, INK)
    return c


for name, fn in [("new", new), ("open", open_), ("save", save), ("undo", undo), ("cut", cut),
                 ("copy", copy), ("paste", paste), ("print", print_), ("split", split),
                 ("rerun", rerun), ("back", back), ("forward", forward), ("stop", stop),
                 ("refresh", refresh), ("home", home), ("debugrun", debugrun),
                 ("stepover", stepover), ("stepinto", stepinto), ("stepout", stepout),
                 ("debugstop", debugstop)]:
    fn().png(name + ".png")
