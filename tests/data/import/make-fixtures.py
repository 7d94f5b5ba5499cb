#!/usr/bin/python3
# Writes the import sheets of this folder with the generators users have:
# openpyxl, Python xlsxwriter, a hand-made package as a streaming writer
# (Apache POI's SXSSF) lays it out, and LibreOffice for the .ods/.xls copies.
# Run from this folder: /usr/bin/python3 make-fixtures.py
import datetime
import os
import subprocess
import zipfile

import openpyxl
import xlsxwriter

# LibreOffice with a profile of its own, apart from any running instance.
SOFFICE = ["soffice", "-env:UserInstallation=file:///tmp/zongpu-fixtures-profile", "--headless"]

HEAD = ["bh", "mz", "fbh", "zfbh", "sdh", "zhn", "ph", "fz", "js", "zf", "li", "zz", "xc"]
ROWS = [
    [1, "長房", 0, 0, 1],
    [2, "德華", 1, 0, 20, "子", "1", "某長子", "生于20080101，卒于19871230。", "1",
     "13800000000", "湖南長沙", "0"],
    [3, "正林", 2, 2, 21, "子", "2", "德华次子", None, "0", None, None, "1"],
]

# openpyxl: inline strings, absolute part names in the relationships.
book = openpyxl.Workbook()
sheet = book.active
sheet.title = "名单"
sheet.append(HEAD)
for row in ROWS:
    sheet.append(row)
book.save("openpyxl.xlsx")

# openpyxl, with a value in XFD (the last column) that the import ignores.
sheet.cell(row=3, column=16384, value="XFD")
book.save("openpyxl-xfd.xlsx")

# xlsxwriter: shared strings, a rich text, a formula with its result,
# a boolean and a date.
book = xlsxwriter.Workbook("xlsxwriter.xlsx")
sheet = book.add_worksheet("名单")
bold = book.add_format({"bold": True})
date = book.add_format({"num_format": "yyyy-mm-dd"})
sheet.write_row(0, 0, HEAD)
sheet.write_row(1, 0, ROWS[0])
sheet.write_row(2, 0, ROWS[1])
sheet.write_rich_string(2, 1, bold, "德", "華")
sheet.write_formula(2, 4, "=19+1", None, 20)
sheet.write_row(3, 0, ROWS[2])
sheet.write_boolean(3, 10, True)
sheet.write_datetime(3, 11, datetime.datetime(2008, 1, 1), date)
book.close()

# LibreOffice copies of the xlsxwriter sheet in its own formats.
for kind in ("ods", "xls"):
    subprocess.run(SOFFICE + ["--convert-to", kind, "--outdir", ".",
                    "xlsxwriter.xlsx"], check=True, stdout=subprocess.DEVNULL)
    os.replace("xlsxwriter." + kind, "libreoffice-types." + kind)


def package(name, sheet_xml, rels_target="worksheets/sheet1.xml", shared=None, after="",
            styles=None):
    """A minimal .xlsx with one sheet, laid out as SXSSF writes it."""
    with zipfile.ZipFile(name, "w", zipfile.ZIP_DEFLATED) as z:
        z.writestr("[Content_Types].xml",
                   '<?xml version="1.0" encoding="UTF-8"?><Types xmlns="http://schemas.'
                   'openxmlformats.org/package/2006/content-types"><Default Extension="rels" '
                   'ContentType="application/vnd.openxmlformats-package.relationships+xml"/>'
                   '<Default Extension="xml" ContentType="application/xml"/><Override '
                   'PartName="/xl/workbook.xml" ContentType="application/vnd.openxmlformats-'
                   'officedocument.spreadsheetml.sheet.main+xml"/><Override PartName="/xl/'
                   'worksheets/sheet1.xml" ContentType="application/vnd.openxmlformats-'
                   'officedocument.spreadsheetml.worksheet+xml"/></Types>')
        z.writestr("_rels/.rels",
                   '<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="http://schemas.'
                   'openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" '
                   'Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/'
                   'officeDocument" Target="xl/workbook.xml"/></Relationships>')
        z.writestr("xl/workbook.xml",
                   '<?xml version="1.0" encoding="UTF-8"?><workbook xmlns="http://schemas.'
                   'openxmlformats.org/spreadsheetml/2006/main" xmlns:r="http://schemas.'
                   'openxmlformats.org/officeDocument/2006/relationships"><sheets><sheet '
                   'name="名单" r:id="rId1" sheetId="1"/></sheets></workbook>')
        rels = ('<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="http://schemas.'
                'openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" '
                'Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/'
                'worksheet" Target="' + rels_target + '"/>')
        if shared is not None:
            rels += ('<Relationship Id="rId2" Type="http://schemas.openxmlformats.org/'
                     'officeDocument/2006/relationships/sharedStrings" '
                     'Target="sharedStrings.xml"/>')
            z.writestr("xl/sharedStrings.xml",
                       '<?xml version="1.0" encoding="UTF-8"?><sst xmlns="http://schemas.'
                       'openxmlformats.org/spreadsheetml/2006/main">' + shared + '</sst>')
        if styles is not None:
            rels += ('<Relationship Id="rId3" Type="http://schemas.openxmlformats.org/'
                     'officeDocument/2006/relationships/styles" Target="styles.xml"/>')
            z.writestr("xl/styles.xml",
                       '<?xml version="1.0" encoding="UTF-8"?><styleSheet xmlns="http://schemas.'
                       'openxmlformats.org/spreadsheetml/2006/main">' + styles + '</styleSheet>')
        z.writestr("xl/_rels/workbook.xml.rels", rels + "</Relationships>")
        z.writestr("xl/worksheets/sheet1.xml",
                   '<?xml version="1.0" encoding="UTF-8"?><worksheet xmlns="http://schemas.'
                   'openxmlformats.org/spreadsheetml/2006/main"><sheetData>' + sheet_xml +
                   '</sheetData>' + after + '</worksheet>')


def cells(row, values):
    out = '<row r="%d">' % row
    for i, v in enumerate(values):
        ref = "%s%d" % (chr(ord("A") + i), row)
        if v is None:
            continue
        if isinstance(v, int):
            out += '<c r="%s" t="n"><v>%d</v></c>' % (ref, v)
        elif v.startswith("<"):
            out += '<c r="%s" t="inlineStr"><is>%s</is></c>' % (ref, v)
        else:
            out += '<c r="%s" t="inlineStr"><is><t>%s</t></is></c>' % (ref, v)
    return out + "</row>"


streamed = cells(1, HEAD) + cells(2, ROWS[0])
second = list(ROWS[1])
second[1] = '<r><t>德</t></r><r><rPr><b/></rPr><t>華</t></r>'  # inline rich text
streamed += cells(3, second) + cells(4, ROWS[2])
package("streaming-inline.xlsx", streamed)

# A text cell whose shared string is missing: never read as empty.
package("missing-shared-string.xlsx",
        cells(1, HEAD) + cells(2, ROWS[0]).replace(
            '<c r="B2" t="inlineStr"><is><t>長房</t></is></c>', '<c r="B2" t="s"><v>7</v></c>'),
        shared='<si><t>bh</t></si>')

# The workbook names a sheet whose part is not in the package.
package("sheet-part-missing.xlsx", cells(1, HEAD), rels_target="worksheets/sheet9.xml")

# Merges over the whole grid, far more merged cells than a sheet may hold.
package("merges-bomb.xlsx",
        cells(1, HEAD), after='<mergeCells>' +
        ''.join('<mergeCell ref="A%d:XFD%d"/>' % (r, r + 60) for r in range(2, 4000, 61)) +
        '</mergeCells>')

# A damaged archive: the sheet's data inflates whole, but its CRC-32 differs.
with open("openpyxl.xlsx", "rb") as f:
    data = bytearray(f.read())
with zipfile.ZipFile("openpyxl.xlsx") as z:
    info = z.getinfo("xl/worksheets/sheet1.xml")
wrong = (info.CRC ^ 0x00010000).to_bytes(4, "little")
data[info.header_offset + 14:info.header_offset + 18] = wrong
central = data.rindex(b"PK\x01\x02", 0, data.index(b"PK\x05\x06"))
while data[central + 46:central + 46 + len(info.filename)] != info.filename.encode():
    central = data.rindex(b"PK\x01\x02", 0, central)
data[central + 16:central + 20] = wrong
with open("bad-crc.xlsx", "wb") as f:
    f.write(data)

# Spans over the whole grid, repeated: an .ods of half a kilobyte.
with zipfile.ZipFile("spans-bomb.ods", "w", zipfile.ZIP_DEFLATED) as z:
    z.writestr(zipfile.ZipInfo("mimetype"), "application/vnd.oasis.opendocument.spreadsheet")
    span = ('<table:table-cell table:number-columns-spanned="16384" '
            'table:number-rows-spanned="1048576" table:number-columns-repeated="16384"/>')
    z.writestr("content.xml",
               '<?xml version="1.0"?><office:document-content xmlns:office="urn:oasis:names:'
               'tc:opendocument:xmlns:office:1.0" xmlns:table="urn:oasis:names:tc:opendocument:'
               'xmlns:table:1.0" xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0">'
               '<office:body><office:spreadsheet><table:table table:name="名单">'
               '<table:table-row table:number-rows-repeated="1048576">' + span +
               '</table:table-row></table:table></office:spreadsheet></office:body>'
               '</office:document-content>')


# Long texts as a clan's biographies run: paragraphs of simplified text with
# line breaks, and names of Extension B (beyond the BMP). `text(n, wide)`
# is n characters (code points), `wide` of them from Extension B; the tests
# build the same texts to compare the stored rows.
PARAGRAPH = ("公讳德华，字子实，号松岩，世居湖南长沙之东乡。幼而颖悟，读书过目成诵，"
             "年十六补博士弟子员。以家贫辍学，躬耕养亲，事父母以孝闻，乡里称之。"
             "中岁经营盐业，往来湘汉之间，所得悉以周济族人，修祠堂，置义田，立家塾。"
             "晚岁手订家训数千言，课孙读书，寿七十有三。\n")
WIDE = "𠀀𠀾𡗗𪚥𠮷𡈽𤋮𧺆"


def text(n, wide=0):
    out = []
    step = n // wide if wide else 0
    i = 0
    while len(out) < n:
        if wide and len(out) % step == step - 1 and sum(1 for c in out if ord(c) > 0xFFFF) < wide:
            out.append(WIDE[i % len(WIDE)])
        else:
            out.append(PARAGRAPH[i % len(PARAGRAPH)])
        i += 1
    return "".join(out)


def members(count, biographies):
    """`count` member rows; `biographies` maps a row number (from 2) to a text."""
    rows = [[1, "長房", 0, 0, 1]]
    for bh in range(2, count + 1):
        rows.append([bh, "德%d" % bh, 1, 1, 20, "子", "1", "某子", biographies.get(bh, ""), "1",
                     None, "湖南長沙", "0"])
    return rows


def xlsxwriter_book(name, rows, options=None):
    book = xlsxwriter.Workbook(name, options or {})
    sheet = book.add_worksheet("名单")
    sheet.write_row(0, 0, HEAD)
    for r, row in enumerate(rows, start=1):
        for c, v in enumerate(row):
            if v is not None and v != "":
                sheet.write(r, c, v)
    book.close()


def libreoffice_copy(source, kind, target, keep=False):
    subprocess.run(SOFFICE + ["--convert-to", kind, "--outdir", ".", source],
                   check=True, stdout=subprocess.DEVNULL)
    os.replace(os.path.splitext(source)[0] + "." + kind, target)
    if not keep:
        os.remove(source)


# openpyxl writes a formula without its result (an empty <v>): in a text
# column and in a number column.
for name, cell, formula in (("openpyxl-formula-text.xlsx", "I3", '=CONCATENATE("生于","长沙")'),
                            ("openpyxl-formula-number.xlsx", "E3", "=E2+19")):
    book = openpyxl.Workbook()
    sheet = book.active
    sheet.title = "名单"
    sheet.append(HEAD)
    for row in ROWS:
        sheet.append(row)
    sheet[cell] = formula
    book.save(name)

# LibreOffice .xls: a biography of 32767 characters (its SST string runs
# over nine CONTINUE records), and 60 members of which three have long
# biographies, as the files that the FreeXL reader cut or crashed on.
xlsxwriter_book("long.xlsx", members(3, {2: text(32767), 3: text(8300)}))
libreoffice_copy("long.xlsx", "xls", "libreoffice-32767.xls", keep=True)
libreoffice_copy("long.xlsx", "ods", "libreoffice-32767.ods")
xlsxwriter_book("many.xlsx", members(60, {7: text(9000), 31: text(12000), 59: text(8160)}))
libreoffice_copy("many.xlsx", "xls", "libreoffice-long-biographies.xls")

# LibreOffice .ods: 32767 characters of which 3000 are from Extension B
# (35767 UTF-16 units), imported whole; one character more is refused.
xlsxwriter_book("wide.xlsx", members(3, {2: text(32767, 3000), 3: text(17000, 1000)}))
libreoffice_copy("wide.xlsx", "ods", "libreoffice-extension-b.ods")
# LibreOffice's own .xlsx, through its .ods: its .xlsx writer cuts a text at
# 32767 UTF-16 units, so the longest text here is 29767 characters of which
# 3000 are from Extension B (32767 units).
xlsxwriter_book("wide.xlsx", members(3, {2: text(29767, 3000), 3: text(17000, 1000)}))
libreoffice_copy("wide.xlsx", "ods", "wide.ods")
libreoffice_copy("wide.ods", "xlsx", "libreoffice-extension-b.xlsx")
with open("over.csv", "w", encoding="utf-8", newline="") as f:
    f.write(",".join(HEAD) + "\n1,長房,0,0,1\n2,德华,1,1,20,子,1,某子,\"" +
            text(32768, 3000) + "\",1,,,0\n")
subprocess.run(SOFFICE + ["--infilter=CSV:44,34,76", "--convert-to", "ods",
                "--outdir", ".", "over.csv"], check=True, stdout=subprocess.DEVNULL)
os.replace("over.ods", "libreoffice-extension-b-over.ods")
os.remove("over.csv")

# xlsxwriter, both modes: a Windows line break (written _x000D_) and a
# literal "_x0041_" (written _x005F_x0041_), in shared and inline strings.
escaped = members(3, {2: "公讳德华。\r\n幼而颖悟。\r\n", 3: "见_x0041_号"})
escaped[2][11] = "湖南_x000D_长沙"
xlsxwriter_book("xlsxwriter-escapes.xlsx", escaped)
xlsxwriter_book("xlsxwriter-escapes-inline.xlsx", escaped, {"constant_memory": True})

# pandas, with both of its .xlsx engines: biographies with line breaks and
# Extension B names.
import pandas

frame = pandas.DataFrame(members(4, {2: text(3000, 100), 3: "𠀾公讳德华。\n幼而颖悟。", 4: text(500)}),
                         columns=HEAD)
frame.to_excel("pandas-openpyxl.xlsx", sheet_name="名单", index=False, engine="openpyxl")
frame.to_excel("pandas-xlsxwriter.xlsx", sheet_name="名单", index=False, engine="xlsxwriter")


# Numbers shown through their formats, as clans keep contacts and postcodes:
# zero-padded and literal-text formats, percent, fixed decimals, General
# (0.1 + 0.2, an 18-digit number), a bh shown with two decimals; with
# LibreOffice's .ods and .xls copies.
book = xlsxwriter.Workbook("number-formats.xlsx")
sheet = book.add_worksheet("名单")
formats = {code: book.add_format({"num_format": code})
           for code in ("000000", "0000-00000000", "0%", "0.00", '"第"0"世"', "0.0%")}
sheet.write_row(0, 0, HEAD)
sheet.write_row(1, 0, ROWS[0])
sheet.write_row(2, 0, ROWS[1])
sheet.write_number(2, 0, 2, formats["0.00"])
sheet.write_number(2, 8, 0.25, formats["0%"])
sheet.write_number(2, 10, 88886666, formats["0000-00000000"])
sheet.write_number(2, 11, 10001, formats["000000"])
sheet.write_row(3, 0, ROWS[2])
sheet.write_number(3, 7, 21, formats['"第"0"世"'])
sheet.write_number(3, 8, 0.1 + 0.2)
sheet.write_number(3, 10, 731, formats["000000"])
sheet.write_number(3, 11, 3.14159, formats["0.00"])
sheet.write_row(4, 0, [4, "正德", 2, 2, 22, "子", "1", "正林长子"])
sheet.write_number(4, 8, 0.255, formats["0.0%"])
sheet.write_number(4, 10, 430102199001011264)
sheet.write_number(4, 11, 1.005, formats["0.00"])
book.close()
libreoffice_copy("number-formats.xlsx", "ods", "number-formats.ods", keep=True)
libreoffice_copy("number-formats.xlsx", "xls", "number-formats.xls", keep=True)

# odfpy: a text formula without its saved result (no value, no paragraph).
from odf.opendocument import OpenDocumentSpreadsheet
from odf.table import Table, TableRow, TableCell
from odf.text import P

document = OpenDocumentSpreadsheet()
table = Table(name="名单")
for values in [HEAD] + ROWS:
    row = TableRow()
    for c, v in enumerate(values):
        if (values is ROWS[1]) and c == 8:
            row.addElement(TableCell(valuetype="string", formula='of:="生于"&"长沙"'))
            continue
        if v is None:
            row.addElement(TableCell())
        elif isinstance(v, int):
            cell = TableCell(valuetype="float", value=v)
            cell.addElement(P(text=str(v)))
            row.addElement(cell)
        else:
            cell = TableCell(valuetype="string")
            cell.addElement(P(text=v))
            row.addElement(cell)
    table.addElement(row)
document.spreadsheet.addElement(table)
document.save("odfpy-formula-text.ods")

# xlsxwriter writes every formula with the result 0 and asks for
# recalculation on load (fullCalcOnLoad).
book = xlsxwriter.Workbook("xlsxwriter-formulas.xlsx")
sheet = book.add_worksheet("名单")
sheet.write_row(0, 0, HEAD)
sheet.write_row(1, 0, ROWS[0])
sheet.write_row(2, 0, ROWS[1])
sheet.write_formula(2, 4, "=E2+19")
sheet.write_formula(2, 7, '="某"&"长子"')
book.close()

# A preface sheet and a column after M with texts over the cell limit: the
# import reads only columns A to M of the chosen sheet.
book = openpyxl.Workbook()
sheet = book.active
sheet.title = "名单"
sheet.append(HEAD)
for row in ROWS:
    sheet.append(row)
sheet.cell(row=3, column=14, value="LONG")
book.create_sheet("谱序")["A1"] = "LONG"
book.save("long.xlsx")
# openpyxl cuts a text at 32767 characters: the long ones are put in after.
long_text = text(40000).replace("&", "&amp;").replace("<", "&lt;")
with zipfile.ZipFile("long.xlsx") as source, \
        zipfile.ZipFile("long-other-sheet.xlsx", "w", zipfile.ZIP_DEFLATED) as target:
    for info in source.infolist():
        data = source.read(info.filename)
        if info.filename.startswith("xl/worksheets/"):
            data = data.replace(b">LONG<", (">" + long_text + "<").encode())
        target.writestr(info, data)
os.remove("long.xlsx")
libreoffice_copy("long-other-sheet.xlsx", "ods", "long-other-sheet.ods", keep=True)

# ISO dates with a time zone, as SheetJS writes them (t="d"), in a date
# format; and an .ods date-value with a zone.
iso = cells(1, HEAD) + cells(2, ROWS[0]) + cells(3, ROWS[1][:11]).replace(
    "</row>", '<c r="L3" s="1" t="d"><v>1987-12-30T00:00:00.000Z</v></c></row>')
package("sheetjs-iso-date.xlsx", iso,
        styles='<numFmts count="1"><numFmt numFmtId="164" formatCode="yyyy\\-mm\\-dd"/>'
               '</numFmts><cellXfs count="2"><xf numFmtId="0"/><xf numFmtId="164" '
               'applyNumberFormat="1"/></cellXfs>')
with zipfile.ZipFile("iso-date-zone.ods", "w", zipfile.ZIP_DEFLATED) as z:
    z.writestr(zipfile.ZipInfo("mimetype"), "application/vnd.oasis.opendocument.spreadsheet")

    def ods_row(values):
        out = "<table:table-row>"
        for v in values:
            if v is None:
                out += "<table:table-cell/>"
            elif isinstance(v, int):
                out += ('<table:table-cell office:value-type="float" office:value="%d">'
                        "<text:p>%d</text:p></table:table-cell>" % (v, v))
            elif v.startswith("<"):
                out += v
            else:
                out += ('<table:table-cell office:value-type="string"><text:p>%s</text:p>'
                        "</table:table-cell>" % v)
        return out + "</table:table-row>"

    dated = list(ROWS[1][:11]) + [
        '<table:table-cell table:style-name="ce1" office:value-type="date" '
        'office:date-value="1987-12-30T00:00:00.000Z"><text:p>1987-12-30</text:p>'
        "</table:table-cell>"]
    z.writestr("META-INF/manifest.xml",
               '<?xml version="1.0" encoding="UTF-8"?><manifest:manifest xmlns:manifest="urn:'
               'oasis:names:tc:opendocument:xmlns:manifest:1.0" manifest:version="1.2">'
               '<manifest:file-entry manifest:full-path="/" manifest:media-type="application/'
               'vnd.oasis.opendocument.spreadsheet"/><manifest:file-entry manifest:full-path='
               '"content.xml" manifest:media-type="text/xml"/></manifest:manifest>')
    z.writestr("content.xml",
               '<?xml version="1.0"?><office:document-content xmlns:office="urn:oasis:names:'
               'tc:opendocument:xmlns:office:1.0" xmlns:table="urn:oasis:names:tc:opendocument:'
               'xmlns:table:1.0" xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" '
               'office:version="1.2" xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0" '
               'xmlns:number="urn:oasis:names:tc:opendocument:xmlns:datastyle:1.0">'
               '<office:automatic-styles><number:date-style style:name="N1">'
               '<number:year number:style="long"/><number:text>-</number:text>'
               '<number:month number:style="long"/><number:text>-</number:text>'
               '<number:day number:style="long"/></number:date-style>'
               '<style:style style:name="ce1" style:family="table-cell" '
               'style:data-style-name="N1"/></office:automatic-styles>'
               '<office:body><office:spreadsheet><table:table table:name="名单">' +
               ods_row(HEAD) + ods_row(ROWS[0]) + ods_row(dated) +
               '</table:table></office:spreadsheet></office:body></office:document-content>')

# Excel 2.1 (BIFF2): a bare record stream, refused as an old .xls.
import struct


def biff2(kind, data):
    return struct.pack("<HH", kind, len(data)) + data


stream = biff2(0x0009, struct.pack("<HH", 0x0002, 0x0010))
for c, v in enumerate(HEAD):
    stream += biff2(0x0004, struct.pack("<HH3sB", 0, c, b"\0\0\0", len(v)) + v.encode())
stream += biff2(0x0003, struct.pack("<HH3sd", 1, 0, b"\0\0\0", 1.0))
stream += biff2(0x000A, b"")
with open("excel21-biff2.xls", "wb") as f:
    f.write(stream)
