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
    subprocess.run(["soffice", "--headless", "--convert-to", kind, "--outdir", ".",
                    "xlsxwriter.xlsx"], check=True, stdout=subprocess.DEVNULL)
    os.replace("xlsxwriter." + kind, "libreoffice-types." + kind)


def package(name, sheet_xml, rels_target="worksheets/sheet1.xml", shared=None, after=""):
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
