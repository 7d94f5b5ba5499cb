"""Per-cell check of printed pages: the glyphs drawn inside each cell's box
against the cell's text.

Needs PyMuPDF (`import fitz`, Debian's python3-fitz), a tool for developers
only: the program and its tests do not use it.

The cells come from the program's own page model (test_printed_texts writes
`<output>.cells.json`: page, box and room in PDF points, text, layout). Every
glyph of a PDF page (PyMuPDF's text trace: character, origin, advance, font
size) is reduced to its em box: the advance across, and from 0.88 em above
the baseline to 0.12 em below it (the ideographic em box, which also holds
Latin letters and digits). A glyph drawn twice a hair apart (Qt's made-up
bold) or filled and stroked (LibreOffice's) counts once. A glyph is

- counted for the cell whose box holds the em box's centre, else for a cell
  whose room does (a single line spills over empty neighbours), else it is
  *outside* every box;
- *across* when its em box reaches more than `tolerance` points past its
  cell's room (it is cut there, or drawn over the neighbour).

PyMuPDF 1.21 does not tell the clip a glyph is drawn under, so a glyph that a
clip hides still counts where it stands: past its box it is *across*, with
its centre in another box *lost* from its own cell and *twice* in the other.
(Where PyMuPDF reports the clip, as "scissor", a glyph less than half inside
it is not drawn, and one partly cut is *across*.)

Per cell, the characters of its text (NFKC, white space left out) that are
drawn fewer times than the text holds them are *lost*, more often *twice*.
A cell holding all its characters is *out of order* when a single line's
glyphs do not run left to right, or a single stack's top to bottom, in the
order of its text. In our PDF characters beyond U+FFFF are left out of the
comparison: Qt's PDF writer gives them no text (they show as U+FFFD).

Pictures are *stretched* when the box they are drawn in is more than 2 %
wider or narrower for its height than the picture (as stored, without
regard to an EXIF turn).

LibreOffice draws columns about 5.5 % wider than we do and may round row
heights, so the model's boxes are mapped onto its pages before the check,
page by page, from the border lines both PDFs draw (`get_drawings`): the
positions of vertical lines give the x anchors and those of horizontal lines
the y anchors (the two strokes of a double line count as one line at their
middle). When both pages have as many anchors, the i-th is mapped onto the
i-th; else a straight fit through the outermost lines is used to pair each
of ours with LibreOffice's nearest (within 4 pt). Between anchors the map is
linear, beyond them it goes on with the slope of the outermost pair. A page
with fewer than two anchors on an axis takes the median map of the output's
other pages. Where no page of an output has lines (the melon-vine chart), each
page is scaled from its top-left cell corner, across by 0.95 to 1.10 and down
by 0.99 to 1.01, at the scales under which most of LibreOffice's glyphs land
in a box whose text holds them.
"""
import bisect
import collections
import json
import statistics
import unicodedata

import fitz  # PyMuPDF

ASCENT = 0.88  # em box top above the baseline, in em
DESCENT = 0.12


def text_counts(text):
    return collections.Counter(c for c in unicodedata.normalize("NFKC", text)
                               if not c.isspace())


def glyph_chars(ucs):
    """Characters a glyph stands for, as compared: NFKC, no white space."""
    return [c for c in unicodedata.normalize("NFKC", chr(ucs)) if not c.isspace()]


class Glyph:
    __slots__ = ("chars", "em", "visible", "cut")

    def __init__(self, chars, em, visible, cut):
        self.chars = chars
        self.em = em        # (x0, y0, x1, y1)
        self.visible = visible
        self.cut = cut      # the clip takes part of it away


def overlap(a, b):
    w = min(a[2], b[2]) - max(a[0], b[0])
    h = min(a[3], b[3]) - max(a[1], b[1])
    return max(0.0, w) * max(0.0, h)


def page_glyphs(page):
    glyphs = []
    # A bold face made up by drawing a glyph twice, a hair apart (Qt), or by
    # filling and stroking it (LibreOffice), is one glyph on paper.
    seen = collections.defaultdict(list)

    def again(chars, origin, size):
        key = (tuple(chars), round(origin[1] / 2))
        for x, y in seen[key]:
            if abs(x - origin[0]) < 0.1 * size and abs(y - origin[1]) < 0.1 * size:
                return True
        seen[key].append(origin)
        return False

    for span in page.get_texttrace():
        if span.get("type") == 3:  # invisible text
            continue
        size = span["size"]
        scissor = span.get("scissor")
        d = span.get("dir", (1, 0))
        upright = abs(d[1]) < 1e-3 and d[0] > 0
        for ucs, _gid, origin, bbox in span["chars"]:
            chars = glyph_chars(ucs) if ucs >= 0 else ["\ufffd"]
            if not chars or again(chars, origin, size):
                continue
            if upright:
                em = (bbox[0], origin[1] - ASCENT * size, bbox[2], origin[1] + DESCENT * size)
            else:
                em = tuple(bbox)
            if em[2] - em[0] < 0.05 * size:  # a zero advance: take a square
                em = (em[0], em[1], em[0] + size, em[3])
            area = (em[2] - em[0]) * (em[3] - em[1])
            visible, cut = True, False
            if scissor is not None and area > 0:
                inside = overlap(em, scissor)
                visible = inside >= 0.5 * area
                cut = inside < 0.98 * area
            glyphs.append(Glyph(chars, em, visible, cut))
    return glyphs


def stretched_pictures(page, slack=0.02):
    """Pictures on a page, and those drawn out of their proportions."""
    pictures = stretched = 0
    for info in page.get_image_info():
        w, h = info["width"], info["height"]
        box = info["bbox"]
        if w <= 0 or h <= 0 or box[2] <= box[0] or box[3] <= box[1]:
            continue
        pictures += 1
        drawn = (box[2] - box[0]) / (box[3] - box[1])
        stretched += abs(drawn / (w / h) - 1) > slack
    return pictures, stretched


# ---------------------------------------------------------------- line anchors

def _cluster(values, gap=2.0):
    values = sorted(values)
    out = []
    group = []
    for v in values:
        if group and v - group[-1] > gap:
            out.append(sum(group) / len(group))
            group = []
        group.append(v)
    if group:
        out.append(sum(group) / len(group))
    return out


def line_anchors(page):
    """x of vertical and y of horizontal border lines on a page."""
    xs, ys = [], []
    for d in page.get_drawings():
        for item in d["items"]:
            if item[0] == "l":
                p, q = item[1], item[2]
                segs = [(p.x, p.y, q.x, q.y)]
            elif item[0] == "re":
                r = item[1]
                # A thin filled rectangle is a line; a box gives its four sides.
                if r.width < 2.5 and r.height > 2:
                    segs = [((r.x0 + r.x1) / 2, r.y0, (r.x0 + r.x1) / 2, r.y1)]
                elif r.height < 2.5 and r.width > 2:
                    segs = [(r.x0, (r.y0 + r.y1) / 2, r.x1, (r.y0 + r.y1) / 2)]
                else:
                    segs = [(r.x0, r.y0, r.x1, r.y0), (r.x0, r.y1, r.x1, r.y1),
                            (r.x0, r.y0, r.x0, r.y1), (r.x1, r.y0, r.x1, r.y1)]
            else:
                continue
            for x0, y0, x1, y1 in segs:
                if abs(x1 - x0) < 0.2 and abs(y1 - y0) > 2:
                    xs.append((x0 + x1) / 2)
                elif abs(y1 - y0) < 0.2 and abs(x1 - x0) > 2:
                    ys.append((y0 + y1) / 2)
    return _cluster(xs), _cluster(ys)


class AxisMap:
    """Piecewise linear map of one axis through anchor pairs."""

    def __init__(self, pairs):
        pairs = sorted(pairs)
        self.src = [p[0] for p in pairs]
        self.dst = [p[1] for p in pairs]

    def slope_offset(self):
        a = (self.dst[-1] - self.dst[0]) / (self.src[-1] - self.src[0])
        return a, self.dst[0] - a * self.src[0]

    def __call__(self, v):
        s, d = self.src, self.dst
        if len(s) == 1:
            return v + d[0] - s[0]
        k = bisect.bisect_right(s, v)
        k = min(max(k, 1), len(s) - 1)
        a = (d[k] - d[k - 1]) / (s[k] - s[k - 1])
        return d[k - 1] + (v - s[k - 1]) * a


def pair_anchors(ours, theirs):
    if len(ours) < 2 or len(theirs) < 2:
        return None
    if len(ours) == len(theirs):
        pairs = list(zip(ours, theirs))
    else:
        a = (theirs[-1] - theirs[0]) / (ours[-1] - ours[0])
        b = theirs[0] - a * ours[0]
        pairs = []
        for v in ours:
            guess = a * v + b
            k = bisect.bisect_left(theirs, guess)
            best = min((t for t in theirs[max(0, k - 1):k + 1]), key=lambda t: abs(t - guess))
            if abs(best - guess) <= 4.0:
                pairs.append((v, best))
    # Keep the pairs in order on both sides.
    clean = []
    for p in sorted(pairs):
        if not clean or (p[0] - clean[-1][0] > 0.5 and p[1] - clean[-1][1] > 0.5):
            clean.append(p)
    return AxisMap(clean) if len(clean) >= 2 else None


def fit_by_glyphs(cells, glyphs):
    """A map for a page without lines: scales from the page's top-left cell
    corner, the one under which most of LibreOffice's glyphs fall into a box
    whose text holds them."""
    if not cells or not glyphs:
        return None
    x0 = min(c["box"][0] for c in cells)
    y0 = min(c["box"][1] for c in cells)
    index = Index(cells)
    sample = glyphs[:: max(1, len(glyphs) // 400)]
    best = None
    for ky in (1.0, 0.995, 1.005, 0.99, 1.01):  # rows keep their heights unless clearly not
        counts = []
        for step in range(61):
            kx = 0.95 + step * 0.0025
            hits = 0
            for g in sample:
                cx = x0 + ((g.em[0] + g.em[2]) / 2 - x0) / kx
                cy = y0 + ((g.em[1] + g.em[3]) / 2 - y0) / ky
                n = index.find(cx, cy)
                hits += n is not None and g.chars[0] in cells[n]["counts"]
            counts.append((hits, kx))
        top = max(h for h, _ in counts)
        # The middle of the scales that do best.
        kx = statistics.median(k for h, k in counts if h == top)
        if best is None or top > best[0]:
            best = (top, kx, ky)
    _, kx, ky = best
    return (lambda v: x0 + (v - x0) * kx), (lambda v: y0 + (v - y0) * ky)


# ---------------------------------------------------------------- the check

class Index:
    """Cells of a page bucketed by area, for finding the cells at a point."""

    STEP = 24.0

    def __init__(self, cells):
        self.cells = cells
        self.buckets = collections.defaultdict(list)
        for n, c in enumerate(cells):
            r = c["room"]
            for bx in range(int(r[0] // self.STEP), int(r[2] // self.STEP) + 1):
                for by in range(int(r[1] // self.STEP), int(r[3] // self.STEP) + 1):
                    self.buckets[(bx, by)].append(n)

    def find(self, x, y):
        near = self.buckets.get((int(x // self.STEP), int(y // self.STEP)), ())
        inbox = [n for n in near if inside(self.cells[n]["box"], x, y)]
        if inbox:
            return min(inbox, key=lambda n: area(self.cells[n]["box"]))
        inroom = [n for n in near if inside(self.cells[n]["room"], x, y)]
        if inroom:
            return min(inroom, key=lambda n: area(self.cells[n]["room"]))
        return None


def inside(r, x, y):
    return r[0] <= x <= r[2] and r[1] <= y <= r[3]


def area(r):
    return (r[2] - r[0]) * (r[3] - r[1])


def check_page(cells, glyphs, tolerance, keep, examples, page_no, label):
    """Counts for one page; `keep(c)` says which characters are compared."""
    res = collections.Counter()
    index = Index(cells)
    drawn = [collections.Counter() for _ in cells]
    placed = [[] for _ in cells]  # (centre, characters) of each cell's glyphs
    for g in glyphs:
        if not g.visible:
            continue
        if g.chars == ["\ufffd"]:
            res["unmapped"] += 1
            continue
        cx, cy = (g.em[0] + g.em[2]) / 2, (g.em[1] + g.em[3]) / 2
        n = index.find(cx, cy)
        if n is None:
            k = sum(1 for c in g.chars if keep(c))
            res["outside"] += k
            if k and len(examples) < 40:
                examples.append(f"{label} page {page_no + 1}: {''.join(g.chars)} outside every "
                                f"box at ({cx:.1f}, {cy:.1f})")
            continue
        drawn[n].update(g.chars)
        placed[n].append(((cx, cy), g.chars))
        room = cells[n]["room"]
        if (g.em[0] < room[0] - tolerance or g.em[2] > room[2] + tolerance
                or g.em[1] < room[1] - tolerance or g.em[3] > room[3] + tolerance or g.cut):
            k = sum(1 for c in g.chars if keep(c))
            res["across"] += k
            if k and len(examples) < 40:
                examples.append(f"{label} page {page_no + 1}: {''.join(g.chars)} across the box "
                                f"{fmt(room)} of {short(cells[n]['text'])!r}: {fmt(g.em)}")
    for n, c in enumerate(cells):
        want = c["counts"]
        got = drawn[n]
        lost = sum(max(0, m - got.get(ch, 0)) for ch, m in want.items() if keep(ch))
        twice = sum(max(0, m - want.get(ch, 0)) for ch, m in got.items() if keep(ch))
        res["chars"] += sum(m for ch, m in want.items() if keep(ch))
        res["lost"] += lost
        res["twice"] += twice
        if not lost and not twice and not in_order(c, placed[n], keep):
            res["order"] += 1
            if len(examples) < 40:
                examples.append(f"{label} page {page_no + 1}: out of order in {c['layout']} "
                                f"cell {fmt(c['box'])} {short(c['text'])!r}")
        if lost or twice:
            res["cells"] += 1
            if len(examples) < 40:
                examples.append(f"{label} page {page_no + 1}: {lost} lost, {twice} twice in "
                                f"{c['layout']} cell {fmt(c['box'])} {short(c['text'])!r}")
    return res


def in_order(cell, placed, keep):
    """Whether a line's glyphs run left to right, and a single stack's top to
    bottom, in the order of the cell's text (other layouts are not checked)."""
    layout = cell["layout"]
    xs = [p[0][0] for p in placed]
    if layout.startswith("line"):
        placed = sorted(placed, key=lambda p: p[0][0])
    elif layout.startswith("stack") and xs and max(xs) - min(xs) < 4:
        placed = sorted(placed, key=lambda p: p[0][1])
    else:
        return True
    seen = [c for _, chars in placed for c in chars if keep(c)]
    want = [c for c in unicodedata.normalize("NFKC", cell["text"])
            if not c.isspace() and keep(c)]
    return seen == want


def fmt(r):
    return "[" + ", ".join(f"{v:.1f}" for v in r) + "]"


def short(text):
    return text if len(text) <= 30 else text[:27] + "…"


def load_cells(path):
    with open(path, encoding="utf-8") as f:
        data = json.load(f)
    pages = [[] for _ in range(data["pages"])]
    for page, box, room, text, layout in data["cells"]:
        pages[page].append({"box": box, "room": room, "text": text, "layout": layout,
                            "counts": text_counts(text)})
    return pages


def mapped_cells(cells, xmap, ymap):
    out = []
    for c in cells:
        b, r = c["box"], c["room"]
        nb = [xmap(b[0]), ymap(b[1]), xmap(b[2]), ymap(b[3])]
        nr = [xmap(r[0]), ymap(r[1]), xmap(r[2]), ymap(r[3])]
        out.append(dict(c, box=nb, room=nr))
    return out


def check_output(cells_json, our_pdf, lo_pdf, tolerance=0.75):
    """Counts for our PDF and LibreOffice's, and example lines."""
    pages = load_cells(cells_json)
    examples = []
    ours = collections.Counter()
    with fitz.open(our_pdf) as doc:
        our_anchors = []
        for i, page in enumerate(doc):
            if i >= len(pages):
                break
            ours.update(check_page(pages[i], page_glyphs(page), tolerance,
                                   lambda c: ord(c) <= 0xFFFF, examples, i, "ours"))
            our_anchors.append(line_anchors(page))
            n, bad = stretched_pictures(page)
            ours["pictures"] += n
            ours["stretched"] += bad
        ours["pages"] = len(doc)
    theirs = collections.Counter()
    if lo_pdf is None:
        return ours, None, examples
    lo_examples = []
    with fitz.open(lo_pdf) as doc:
        theirs["pages"] = len(doc)
        maps = []
        lo_pages = []
        for i, page in enumerate(doc):
            if i >= len(pages):
                break
            lo_x, lo_y = line_anchors(page)
            ox, oy = our_anchors[i] if i < len(our_anchors) else ([], [])
            maps.append((pair_anchors(ox, lo_x), pair_anchors(oy, lo_y)))
            lo_pages.append(page_glyphs(page))
            n, bad = stretched_pictures(page)
            theirs["pictures"] += n
            theirs["stretched"] += bad
        # Pages without lines take the output's median map.
        fallback = []
        fits = []
        for axis in (0, 1):
            if axis_fits := [m[axis].slope_offset() for m in maps if m[axis] is not None]:
                fits.append(axis)
                a = statistics.median(f[0] for f in axis_fits)
                b = statistics.median(f[1] for f in axis_fits)
                fallback.append(lambda v, a=a, b=b: a * v + b)
            else:
                fallback.append(lambda v: v)
        unmapped = 0
        for i, glyphs in enumerate(lo_pages):
            xmap = maps[i][0] or fallback[0]
            ymap = maps[i][1] or fallback[1]
            if maps[i][0] is None or maps[i][1] is None:
                unmapped += 1
                if not fits:
                    fitted = fit_by_glyphs(pages[i], glyphs)
                    if fitted:
                        xmap = maps[i][0] or fitted[0]
                        ymap = maps[i][1] or fitted[1]
            theirs.update(check_page(mapped_cells(pages[i], xmap, ymap), glyphs, tolerance,
                                     lambda c: True, lo_examples, i, "LO"))
        theirs["pages without lines"] = unmapped
    return ours, theirs, examples + lo_examples
