#!/usr/bin/env python3
"""Compares the printed pages of every output with the texts they print.

Builds test_printed_texts in Release, lets it write every output of a large
genealogy whose texts are written in short paragraphs (workbook, our PDF and
the characters each output is to print), prints each workbook with
LibreOffice, reads every PDF back with pdftotext and prints a table per
output: pages of our PDF and of LibreOffice's, and the characters of the
texts lost or printed twice in each. Skips (exit 0) when soffice or
pdftotext is missing.

    tools/print-check/compare_printed.py [--members 2201] [--entries 1000]
        [--out /tmp/print-check] [--build build/print-check] [--no-build]
"""
import argparse
import collections
import json
import os
import shutil
import subprocess
import sys
import unicodedata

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
    args = ap.parse_args()

    soffice = shutil.which("soffice") or shutil.which("libreoffice")
    if not soffice or not shutil.which("pdftotext"):
        print("soffice or pdftotext not found: comparison skipped")
        return 0
    if not args.no_build:
        build(args.build)
    out = os.path.abspath(args.out)
    shutil.rmtree(out, ignore_errors=True)
    os.makedirs(out)
    env = dict(os.environ, QT_QPA_PLATFORM="offscreen", ZONGPU_PRINT_CHECK_DIR=out,
               ZONGPU_PRINT_CHECK_MEMBERS=str(args.members),
               ZONGPU_PRINT_CHECK_ENTRIES=str(args.entries))
    exe = os.path.join(args.build, "tests", "test_printed_texts")
    subprocess.run([exe, "keepOutputsForComparison"], check=True, env=env,
                   stdout=subprocess.DEVNULL)
    with open(os.path.join(out, "expected.json"), encoding="utf-8") as f:
        summary = json.load(f)
    around = set(summary["around"])

    # LibreOffice with the substitutes the program installs for it.
    lo_env = dict(os.environ, XDG_CONFIG_HOME=out)
    profile = "file://" + os.path.join(out, "lo-profile")
    lo_dir = os.path.join(out, "libreoffice")
    os.makedirs(lo_dir)

    only = set(args.only.split(",")) if args.only else None
    rows = []
    for kind, output in summary["outputs"].items():
        if only and kind not in only:
            continue
        xlsx = os.path.join(out, kind + ".xlsx")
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
        rows.append(row)
        print(json.dumps(row, ensure_ascii=False), flush=True)

    columns = ["output", "our pages", "LO pages", "text chars", "ours lost", "ours twice",
               "text chars LO",
               "LO lost", "LO twice", "ext-B in model", "ext-B lost LO", "ext-B twice LO",
               "model lost LO", "model twice LO", "pages differing"]
    print()
    print("| " + " | ".join(columns) + " |")
    print("|" + "---|" * len(columns))
    for row in rows:
        print("| " + " | ".join(str(row.get(c, "-")) for c in columns) + " |")
    failed = any(row.get("ours lost") or row.get("ours twice") or row.get("LO lost")
                 or row.get("LO twice") or row["ext-B lost LO"] or row["ext-B twice LO"]
                 or row["our pages"] != row["LO pages"] for row in rows)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
