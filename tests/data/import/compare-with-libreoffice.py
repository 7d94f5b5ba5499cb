#!/usr/bin/python3
# Reads every import sheet of this folder with the program's sheet reader
# and with LibreOffice, and compares columns A to M of every sheet cell by
# cell. A file the reader refuses must be one listed in REFUSED, with its
# reason, and a sheet it refuses one listed in REFUSED_SHEETS; LibreOffice's
# reading of them is not compared.
#
#   compare-with-libreoffice.py <zongpu-sheet-reader> [folder]
#
# Exits 77 (skipped) where LibreOffice or Python's csv module is missing.
import csv
import glob
import os
import shutil
import struct
import subprocess
import sys
import tempfile

# Files the reader must refuse, with the start of the reason.
REFUSED = {
    "bad-crc.xlsx": "压缩项xl/worksheets/sheet1.xml：校验值（CRC）不符",
    "merges-bomb.xlsx": "单元格超过",
    "missing-shared-string.xlsx": "工作表“名单”的单元格B2的文字无法读取",
    "sheet-part-missing.xlsx": "找不到工作表",
    "spans-bomb.ods": "单元格超过",
    "openpyxl-formula-text.xlsx": "工作表“名单”的单元格I3的公式没有保存计算结果",
    "openpyxl-formula-number.xlsx": "工作表“名单”的单元格E3的公式没有保存计算结果",
    "libreoffice-extension-b-over.ods": "工作表“over”的单元格I3超过32767个字",
    # The root entry's name length is damaged: LibreOffice does not take it
    # for a workbook either (it reads the bytes as text).
    "damaged-byte.xls": ".xls文件的结构已损坏",
    "odfpy-formula-text.ods": "工作表“名单”的单元格I3的公式没有保存计算结果",
    # xlsxwriter marks a workbook to be calculated anew on loading (and
    # saves formulas with the result 0 unless told one).
    "xlsxwriter-formulas.xlsx": "工作表“名单”的单元格E3的公式没有保存计算结果",
    "xlsxwriter.xlsx": "工作表“名单”的单元格E3的公式没有保存计算结果",
    "excel21-biff2.xls": "只能读取Excel 97及以后格式的.xls文件",
}
# Sheets the reader refuses while the file's other sheets are read:
# (file, sheet): the start of the reason.
REFUSED_SHEETS = {
    ("long-other-sheet.xlsx", "谱序"): "工作表“谱序”的单元格A1超过32767个字",
    ("long-other-sheet.ods", "谱序"): "工作表“谱序”的单元格A1超过32767个字",
}
# Cells that the reader reads as Excel shows them and LibreOffice does not:
# (file, row, column): (the reader's text, LibreOffice's).
KNOWN = {
    # A boolean cell (BOOLERR) that LibreOffice's .xls import shows as a number.
    ("libreoffice-types.xls", 4, 11): ("TRUE", "1"),
}
COLUMNS = 13


def reader_cells(reader, path):
    """('ok', [(name, {(row, column): text}, problem)]) or ('refused', reason)."""
    done = subprocess.run([reader, path], capture_output=True, timeout=300)
    data = done.stdout
    if data[:4] != b"ZSR1":
        return ("refused", "reader answered nothing (exit %d)" % done.returncode)
    at = 4
    sheets = []
    while at < len(data):
        kind = data[at:at + 1]
        at += 1
        if kind == b"S":
            (n,) = struct.unpack_from("<I", data, at)
            sheets.append([data[at + 4:at + 4 + n].decode(), {}, None])
            at += 4 + n
        elif kind == b"P":
            (n,) = struct.unpack_from("<I", data, at)
            sheets[-1][2] = data[at + 4:at + 4 + n].decode()
            at += 4 + n
        elif kind == b"C":
            row, column, n = struct.unpack_from("<III", data, at)
            sheets[-1][1][(row, column)] = data[at + 12:at + 12 + n].decode()
            at += 12 + n
        elif kind == b"X":
            (n,) = struct.unpack_from("<I", data, at)
            return ("refused", data[at + 4:at + 4 + n].decode())
        else:
            break
    return ("ok", sheets)


def libreoffice_sheets(folder, path, profile):
    """Every sheet of `path` as LibreOffice reads it: {sheet name: rows of texts}."""
    stem, kind = os.path.splitext(os.path.basename(path))
    # One name per file: members.xls and members.ods would write the same CSVs.
    copy = os.path.join(folder, stem + "-" + kind[1:] + kind)
    shutil.copyfile(path, copy)
    out = os.path.join(folder, "csv-" + stem + "-" + kind[1:])
    # UTF-8, comma, quote, cells as shown, every sheet to its own file.
    subprocess.run(["soffice", "-env:UserInstallation=file://" + profile, "--headless",
                    "--convert-to",
                    "csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,true,false,false,-1",
                    "--outdir", out, copy],
                   check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=300)
    sheets = {}
    prefix = stem + "-" + kind[1:] + "-"
    for name in os.listdir(out):
        with open(os.path.join(out, name), encoding="utf-8", newline="") as f:
            sheets[name[len(prefix):-4]] = list(csv.reader(f))
    return sheets


def line_breaks(text):
    # LibreOffice keeps a line break as a new paragraph: CR LF reads as LF.
    return text.replace("\r\n", "\n").replace("\r", "\n")


def compare(reader, path, folder, profile):
    """A list of differences (empty when the file reads the same)."""
    name = os.path.basename(path)
    status, result = reader_cells(reader, path)
    if status == "refused":
        expected = REFUSED.get(name)
        if expected is None:
            return ["refused: " + result]
        return [] if result.startswith(expected) else ["refused with another reason: " + result]
    if name in REFUSED:
        return ["read, but should be refused (" + REFUSED[name] + ")"]
    theirs = libreoffice_sheets(folder, path, profile)
    problems = []
    for sheet, cells, refused in result:
        if refused is not None:
            expected = REFUSED_SHEETS.get((name, sheet))
            if expected is None or not refused.startswith(expected):
                problems.append("sheet %s refused: %s" % (sheet, refused))
            continue
        if (name, sheet) in REFUSED_SHEETS:
            problems.append("sheet %s read, but should be refused" % sheet)
        rows = theirs.get(sheet)
        if rows is None:
            problems.append("sheet %s: LibreOffice has no such sheet" % sheet)
            continue
        height = max([len(rows)] + [r for r, _ in cells])
        for r in range(1, height + 1):
            for c in range(1, COLUMNS + 1):
                mine = line_breaks(cells.get((r, c), ""))
                row = rows[r - 1] if r <= len(rows) else []
                other = line_breaks(row[c - 1] if c <= len(row) else "")
                if mine != other and KNOWN.get((name, r, c)) != (mine, other):
                    problems.append("sheet %s, row %d, column %d: %r (%d characters) but "
                                    "LibreOffice reads %r (%d)" % (sheet, r, c, mine[:40],
                                                                    len(mine), other[:40],
                                                                    len(other)))
    return problems


def main():
    if len(sys.argv) < 2:
        print("usage: compare-with-libreoffice.py <zongpu-sheet-reader> [folder]")
        return 2
    if shutil.which("soffice") is None:
        print("SKIPPED: LibreOffice (soffice) is not installed")
        return 77
    reader = os.path.abspath(sys.argv[1])
    here = sys.argv[2] if len(sys.argv) > 2 else os.path.dirname(os.path.abspath(__file__))
    files = sorted(f for kind in ("xlsx", "xls", "ods")
                   for f in glob.glob(os.path.join(here, "*." + kind)))
    passed = failed = 0
    with tempfile.TemporaryDirectory(prefix="zongpu-compare-") as folder:
        profile = os.path.join(folder, "profile")
        for path in files:
            problems = compare(reader, path, folder, profile)
            if problems:
                failed += 1
                print("FAIL %s" % os.path.basename(path))
                for p in problems[:10]:
                    print("     " + p)
                if len(problems) > 10:
                    print("     ... %d differences in all" % len(problems))
            else:
                passed += 1
                print("ok   %s" % os.path.basename(path))
    print("%d passed, %d failed" % (passed, failed))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
