#!/usr/bin/env python3
"""Compares the printed pages of every output with the texts they print.

Builds test_printed_texts in Release, lets it write every output of a large
genealogy whose texts are written in short paragraphs (workbook, our PDF,
the characters each output is to print and where each page prints each
cell), prints each workbook with LibreOffice and compares:

- by text: every PDF read back with pdftotext; pages of our PDF and of
  LibreOffice's, and the characters of the texts lost or printed twice;
- per cell (cell_check.py, needs PyMuPDF): the glyphs drawn inside each
  cell's box against the cell's text, in our PDF and in LibreOffice's:
  characters lost, drawn twice, outside every box, across the box's sides,
  and cells whose line or stack prints its characters out of order; photos
  drawn out of their proportions;
- the workbook: no group of selected worksheets that is not protected
  (one edit in a group goes into every sheet of it).

Prints one summary line per output ("ok" or "FAIL", then the figures), a
table, and exits 1 when any output fails, 0 when all pass. Skips (exit 0)
when soffice or pdftotext is missing. PyMuPDF is a developer's tool, not a
dependency of the program; without it the per-cell check is left out.

    tools/print-check/compare_printed.py [--members 2201] [--entries 1000]
        [--texts standard|unusual] [--only output,...] [--no-cells]
        [--out /tmp/print-check] [--lo-profile DIR] [--reuse] [--jobs 4]
        [--build build/print-check] [--no-build]

--texts unusual writes texts with tabs, lone CR and LF, names of 1 to 10
characters and photos 3:4; --members/--entries size the genealogy.
"""
import argparse
import collections
import concurrent.futures
import json
import os
import shutil
import subprocess
import sys
import unicodedata
import zipfile

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))


def counts(text):
    """Characters as printed text is compared: NFKC, white space left out."""
    return collections.Counter(c for c in unicodedata.normalize("NFKC", text)
                               if not c.isspace())


def pdf_pages(path):
    out = subprocess.run(["pdftotext", "-enc", "UTF-8", path, "-"], check=True,
                         capture_output=True).stdout.decode("utf-8", "replace")
    pages = out.split("\f")
    if pages and not pages[-1].strip():
        pages.pop()
    return pages


def difference(expected, printed, keep):
    """Characters of `expected` (those `keep` accepts) lost and printed twice."""
    lost = extra = total = 0
    for c, n in expected.items():
        if not keep(c):
            continue
        total += n
        m = printed.get(c, 0)
        lost += max(0, n - m)
        extra += max(0, m - n)
    return total, lost, extra


def load_cell_check():
    """cell_check, or None without PyMuPDF; tries the system's Python too."""
    sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
    try:
        import cell_check
        return cell_check
    except ImportError:
        return None


def worksheet_group(xlsx):
    """Worksheets selected, how many of them are unprotected, and all worksheets."""
    selected = unprotected = sheets = 0
    with zipfile.ZipFile(xlsx) as z:
        for name in z.namelist():
            if name.startswith("xl/worksheets/sheet") and name.endswith(".xml"):
                sheets += 1
                head = z.read(name)
                if b'tabSelected="1"' in head:
                    selected += 1
                    unprotected += b"<sheetProtection" not in head
    return selected, unprotected, sheets


def build(build_dir):
    env = dict(os.environ, CCACHE_DIR=os.environ.get("CCACHE_DIR", "/work/ccache"))
    launcher = ["-DCMAKE_CXX_COMPILER_LAUNCHER=ccache", "-DCMAKE_C_COMPILER_LAUNCHER=ccache"] \
        if shutil.which("ccache") else []
    subprocess.run(["cmake", "-S", ROOT, "-B", build_dir, "-G", "Ninja",
                    "-DCMAKE_BUILD_TYPE=Release", "-DZONGPU_TESTS=ON"] + launcher,
                   check=True, env=env, stdout=subprocess.DEVNULL)
    subprocess.run(["cmake", "--build", build_dir, "-j", "4", "--target", "test_printed_texts"],
                   check=True, env=env, stdout=subprocess.DEVNULL)


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--members", type=int, default=2201)
    ap.add_argument("--entries", type=int, default=1000)
    ap.add_argument("--out", default="/tmp/print-check")
    ap.add_argument("--build", default=os.path.join(ROOT, "build", "print-check"))
    ap.add_argument("--no-build", action="store_true")
    ap.add_argument("--only", help="comma-separated outputs")
    ap.add_argument("--texts", choices=["standard", "unusual"], default="standard")
    ap.add_argument("--no-cells", action="store_true", help="leave out the per-cell check")
    ap.add_argument("--tolerance", type=float, default=0.75,
                    help="points a glyph may reach past its box")
    ap.add_argument("--lo-profile", help="LibreOffice profile folder (default: in --out)")
    ap.add_argument("--jobs", type=int, default=4, help="outputs checked per cell at once")
    ap.add_argument("--reuse", action="store_true",
                    help="check the outputs and LibreOffice PDFs already in --out again")
    args = ap.parse_args()

    cells = None if args.no_cells else load_cell_check()
    if cells is None and not args.no_cells:
        system = "/usr/bin/python3"
        if os.path.realpath(sys.executable) != os.path.realpath(system) and \
                os.path.exists(system):
            # PyMuPDF may be installed for the system's Python only.
            os.execv(system, [system] + sys.argv)
        print("PyMuPDF (python3-fitz) not found: per-cell check left out")

    soffice = shutil.which("soffice") or shutil.which("libreoffice")
    if not soffice or not shutil.which("pdftotext"):
        print("soffice or pdftotext not found: comparison skipped")
        return 0
    if not args.no_build:
        build(args.build)
    out = os.path.abspath(args.out)
    if not args.reuse:
        shutil.rmtree(out, ignore_errors=True)
        os.makedirs(out)
    env = dict(os.environ, QT_QPA_PLATFORM="offscreen", ZONGPU_PRINT_CHECK_DIR=out,
               ZONGPU_PRINT_CHECK_MEMBERS=str(args.members),
               ZONGPU_PRINT_CHECK_ENTRIES=str(args.entries),
               ZONGPU_PRINT_CHECK_TEXTS=args.texts)
    exe = os.path.join(args.build, "tests", "test_printed_texts")
    if not args.reuse:
        subprocess.run([exe, "keepOutputsForComparison"], check=True, env=env,
                       stdout=subprocess.DEVNULL)
    with open(os.path.join(out, "expected.json"), encoding="utf-8") as f:
        summary = json.load(f)
    around = set(summary["around"])

    # LibreOffice with the substitutes the program installs for it.
    lo_env = dict(os.environ, XDG_CONFIG_HOME=out)
    profile = "file://" + os.path.abspath(args.lo_profile or os.path.join(out, "lo-profile"))
    lo_dir = os.path.join(out, "libreoffice")
    os.makedirs(lo_dir, exist_ok=args.reuse)

    only = set(args.only.split(",")) if args.only else None
    rows = []
    pending = {}
    pool = concurrent.futures.ProcessPoolExecutor(max_workers=max(1, args.jobs))
    for kind, output in summary["outputs"].items():
        if only and kind not in only:
            continue
        xlsx = os.path.join(out, kind + ".xlsx")
        if not (args.reuse and os.path.exists(os.path.join(lo_dir, kind + ".pdf"))):
            subprocess.run([soffice, "-env:UserInstallation=" + profile, "--headless",
                            "--convert-to", "pdf", "--outdir", lo_dir, xlsx], check=True,
                           env=lo_env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        ours = pdf_pages(os.path.join(out, kind + ".pdf"))
        theirs = pdf_pages(os.path.join(lo_dir, kind + ".pdf"))
        ours_all, theirs_all = collections.Counter(), collections.Counter()
        for p in ours:
            ours_all.update(counts(p))
        for p in theirs:
            theirs_all.update(counts(p))
        model = collections.Counter(output["model"])
        texts = collections.Counter(summary[output["texts"]]) if output["texts"] else None

        def body(c):
            return c not in around

        def bmp_body(c):
            return c not in around and ord(c) <= 0xFFFF

        def ext_b(c):
            return ord(c) > 0xFFFF

        row = {"output": kind, "model pages": output["pages"], "our pages": len(ours),
               "LO pages": len(theirs)}
        if texts:
            row["text chars"], row["ours lost"], row["ours twice"] = \
                difference(texts, ours_all, bmp_body)
            row["ours ext-B"] = "n/a"
            row["text chars LO"], row["LO lost"], row["LO twice"] = \
                difference(texts, theirs_all, body)
        # Every character of the page model, Extension B included, in LO.
        row["ext-B in model"], row["ext-B lost LO"], row["ext-B twice LO"] = \
            difference(model, theirs_all, ext_b)
        _, row["model lost LO"], row["model twice LO"] = \
            difference(model, theirs_all, lambda c: True)
        # Pages whose characters differ between our PDF and LibreOffice's.
        differing = 0
        for a, b in zip(ours, theirs):
            ca = collections.Counter({c: n for c, n in counts(a).items() if ord(c) <= 0xFFFF})
            cb = collections.Counter({c: n for c, n in counts(b).items() if ord(c) <= 0xFFFF})
            differing += ca != cb
        row["pages differing"] = differing + abs(len(ours) - len(theirs))
        selected, unprotected, row["worksheets"] = worksheet_group(xlsx)
        row["selected"] = selected
        row["unprotected group"] = unprotected if selected > 1 else 0
        if cells:
            # Checked beside the next outputs' printing.
            pending[kind] = pool.submit(cells.check_output,
                                        os.path.join(out, kind + ".cells.json"),
                                        os.path.join(out, kind + ".pdf"),
                                        os.path.join(lo_dir, kind + ".pdf"), args.tolerance)
        rows.append(row)

    for row in rows:
        kind = row["output"]
        if kind in pending:
            mine, lo, examples = pending[kind].result()
            for who, figures in (("ours", mine), ("LO", lo)):
                for key in ("chars", "lost", "twice", "outside", "across", "cells", "order"):
                    row[f"cell {who} {key}"] = figures[key]
            row["cell ours unmapped"] = mine["unmapped"]
            for who, figures in (("ours", mine), ("LO", lo)):
                row[f"{who} pictures"] = figures["pictures"]
                row[f"{who} stretched"] = figures["stretched"]
            row["LO pages without lines"] = lo["pages without lines"]
            with open(os.path.join(out, kind + ".cells.txt"), "w", encoding="utf-8") as f:
                f.write("\n".join(examples) + "\n")
        row["failed"] = failures(row)
        print(json.dumps(row, ensure_ascii=False), file=sys.stderr, flush=True)
        print(summary_line(row), flush=True)
    pool.shutdown()

    if cells:
        print()
        print("Per cell (characters; ours / LibreOffice):")
        print()
        print("| output | pages | chars | lost | twice | outside | across | cells wrong |"
              " cells out of order | pictures stretched |")
        print("|---|---|---|---|---|---|---|---|---|---|")
        for row in rows:
            pair = lambda key: f"{row[f'cell ours {key}']} / {row[f'cell LO {key}']}"
            print(f"| {row['output']} | {row['our pages']} / {row['LO pages']} | "
                  f"{pair('chars')} | {pair('lost')} | {pair('twice')} | {pair('outside')} | "
                  f"{pair('across')} | {pair('cells')} | {pair('order')} | "
                  f"{row['ours stretched']} / {row['LO stretched']} of {row['ours pictures']} |")
    columns = ["output", "our pages", "LO pages", "text chars", "ours lost", "ours twice",
               "text chars LO",
               "LO lost", "LO twice", "ext-B in model", "ext-B lost LO", "ext-B twice LO",
               "model lost LO", "model twice LO", "pages differing"]
    print()
    print("| " + " | ".join(columns) + " |")
    print("|" + "---|" * len(columns))
    for row in rows:
        print("| " + " | ".join(str(row.get(c, "-")) for c in columns) + " |")
    with open(os.path.join(out, "results.json"), "w", encoding="utf-8") as f:
        json.dump(rows, f, ensure_ascii=False, indent=1)
    failed = [row["output"] for row in rows if row["failed"]]
    print()
    print(f"{len(rows) - len(failed)} of {len(rows)} outputs pass" +
          (": failed " + ", ".join(failed) if failed else ""))
    return 1 if failed else 0


def failures(row):
    """What fails in an output's row, in short words."""
    why = []
    if row["our pages"] != row["LO pages"] or row["our pages"] != row["model pages"]:
        why.append("pages")
    if row.get("ours lost") or row.get("ours twice") or row.get("LO lost") or \
            row.get("LO twice") or row["ext-B lost LO"] or row["ext-B twice LO"]:
        why.append("text")
    for who in ("ours", "LO"):
        if any(row.get(f"cell {who} {k}")
               for k in ("lost", "twice", "outside", "across", "order")):
            why.append(f"cells {who}")
    if row.get("ours stretched") or row.get("LO stretched"):
        why.append("pictures stretched")
    if row["unprotected group"]:
        why.append("unprotected group")
    return why


def summary_line(row):
    head = "FAIL" if row["failed"] else "ok  "
    line = f"{head} {row['output']}: pages {row['our pages']}/{row['LO pages']}"
    if "text chars" in row:
        line += (f"; text lost {row['ours lost']}/{row['LO lost']}"
                 f" twice {row['ours twice']}/{row['LO twice']}")
    if "cell ours chars" in row:
        for who in ("ours", "LO"):
            line += (f"; {who} cells: lost {row[f'cell {who} lost']}"
                     f" twice {row[f'cell {who} twice']}"
                     f" outside {row[f'cell {who} outside']}"
                     f" across {row[f'cell {who} across']}"
                     f" order {row[f'cell {who} order']}")
    if row.get("ours pictures"):
        line += f"; pictures stretched {row['ours stretched']}/{row['LO stretched']}"
    line += (f"; worksheets {row['worksheets']}, selected {row['selected']},"
             f" unprotected group {row['unprotected group']}")
    if row["failed"]:
        line += " [" + ", ".join(row["failed"]) + "]"
    return line


if __name__ == "__main__":
    sys.exit(main())
