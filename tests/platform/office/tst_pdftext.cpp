#include "platform/office/PagePainter.h"
#include "platform/office/PdfTextMaps.h"
#include "platform/office/SheetPrinting.h"

#include <QFile>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

using namespace office;

namespace
{

CellRange at(const char* text)
{
    return *parseRange(text);
}

// Text of a PDF as pdftotext reads it, without white space.
QString extractedText(const QString& pdf)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-enc"), QStringLiteral("UTF-8"), pdf,
                                         QStringLiteral("-")});
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        return QStringLiteral("<pdftotext failed>");
    return QString::fromUtf8(p.readAllStandardOutput()).remove(QRegularExpression(QStringLiteral("\\s")));
}

// A one-page PDF around a ToUnicode stream, with a correct cross-reference
// table, as Qt lays one out.
std::string pdfWithCmap(const std::string& mappings)
{
    const std::string cmap = "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
                             "1 begincodespacerange\n<0000> <FFFF>\nendcodespacerange\n" +
                             mappings + "endcmap\nend\nend\n";
    std::vector<std::string> objects = {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [] /Count 0 >>",
        "<< /Length " + std::to_string(cmap.size()) + " >>\nstream\n" + cmap + "endstream",
        "<< /Type /Font /ToUnicode 3 0 R >>",
    };
    std::string pdf = "%PDF-1.4\n";
    std::vector<std::size_t> offsets;
    for (std::size_t i = 0; i < objects.size(); ++i) {
        offsets.push_back(pdf.size());
        pdf += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const std::size_t xref = pdf.size();
    pdf += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
    char buf[32];
    for (std::size_t o : offsets) {
        std::snprintf(buf, sizeof buf, "%010zu 00000 n \n", o);
        pdf += buf;
    }
    pdf += "trailer\n<< /Size 5 /Root 1 0 R >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
    return pdf;
}

// Every in-use entry of the table points at its object.
bool crossReferencesHold(const std::string& pdf)
{
    const std::size_t start = pdf.rfind("startxref");
    const std::size_t xref = std::stoul(pdf.substr(start + 10));
    if (pdf.compare(xref, 4, "xref") != 0)
        return false;
    std::size_t pos = pdf.find('\n', pdf.find('\n', xref) + 1) + 1; // after "0 N"
    for (int object = 0; pdf.compare(pos, 7, "trailer") != 0; ++object, pos += 20) {
        if (pdf[pos + 17] != 'n')
            continue;
        const std::size_t offset = std::stoul(pdf.substr(pos, 10));
        if (pdf.compare(offset, std::to_string(object).size() + 6, std::to_string(object) + " 0 obj") != 0)
            return false;
    }
    return true;
}

} // namespace

class TestPdfText : public QObject
{
    Q_OBJECT
  private Q_SLOTS:
    void mapsAreRepaired_data()
    {
        QTest::addColumn<QString>("mappings");
        QTest::addColumn<QStringList>("wanted");
        QTest::addColumn<QStringList>("gone");
        // 人 氏 一 drawn from glyphs that the font also maps to radicals.
        QTest::newRow("array range") << QStringLiteral(
            "2 beginbfrange\n<0000> <0000> <0000>\n<0001> <0004> [<5F20> <2F52> <2F08> <0009> ]\nendbfrange\n")
                                     << QStringList{QStringLiteral("<0001> <5F20>"), QStringLiteral("<0002> <6C0F>"), QStringLiteral("<0003> <4EBA>"),
                                                    QStringLiteral("<0004> <0020>")}
                                     << QStringList{QStringLiteral("2F52"), QStringLiteral("2F08"), QStringLiteral("<0009>")};
        QTest::newRow("linear range") << QStringLiteral(
            "1 beginbfrange\n<0010> <0012> <2F00>\nendbfrange\n")
                                      << QStringList{QStringLiteral("<0010> <4E00>"), QStringLiteral("<0011> <4E28>"), QStringLiteral("<0012> <4E36>")}
                                      << QStringList{QStringLiteral("2F0")};
        QTest::newRow("char and supplement") << QStringLiteral(
            "2 beginbfchar\n<0005> <2ED3>\n<0006> <9875>\nendbfchar\n")
                                             << QStringList{QStringLiteral("<0005> <957F>"), QStringLiteral("<0006> <9875>")}
                                             << QStringList{QStringLiteral("2ED3")};
        QTest::newRow("stroke to a rare ideograph") << QStringLiteral(
            "1 beginbfchar\n<0007> <31C6>\nendbfchar\n")
                                                    << QStringList{QStringLiteral("<0007> <D840DCCC>")}
                                                    << QStringList{QStringLiteral("31C6")};
    }

    void mapsAreRepaired()
    {
        QFETCH(QString, mappings);
        QFETCH(QStringList, wanted);
        QFETCH(QStringList, gone);
        const std::string pdf = pdfWithCmap(mappings.toStdString());
        QVERIFY(crossReferencesHold(pdf));
        bool changed = false;
        const std::string repaired = repairPdfTextMaps(pdf, &changed);
        QVERIFY(changed);
        QVERIFY(crossReferencesHold(repaired));
        const QString text = QString::fromStdString(repaired);
        for (const QString& w : wanted)
            QVERIFY2(text.contains(w), qPrintable(w + QStringLiteral(" missing in\n") + text));
        for (const QString& g : gone)
            QVERIFY2(!text.contains(g), qPrintable(g));
        // The stream's length is its new content's.
        const qsizetype body = text.indexOf(QStringLiteral("stream\n")) + 7;
        const qsizetype end = text.indexOf(QStringLiteral("endstream"));
        QVERIFY(text.contains(QStringLiteral("/Length %1 >>").arg(repaired.substr(body, end - body).size())));
        // Repairing again changes nothing.
        QCOMPARE(repairPdfTextMaps(repaired, &changed), repaired);
        QVERIFY(!changed);
    }

    void mapsWithoutRadicalsAreKept()
    {
        const std::string pdf = pdfWithCmap("1 beginbfchar\n<0001> <4EBA>\nendbfchar\n");
        bool changed = true;
        QCOMPARE(repairPdfTextMaps(pdf, &changed), pdf);
        QVERIFY(!changed);
    }

    // Characters that share their glyph with a radical in CJK faces, in the
    // substitutes and in a face that shares them, read back as painted.
    void writtenPdfTextReadsBackAsPainted_data()
    {
        QTest::addColumn<QString>("font");
        for (const char* font : {"Noto Serif CJK SC", "Noto Sans CJK SC", "宋体", "华文中宋", "华文行楷", "黑体"})
            QTest::newRow(font) << QString::fromUtf8(font);
    }

    void writtenPdfTextReadsBackAsPainted()
    {
        QFETCH(QString, font);
        const QStringList texts = {QStringLiteral("张氏人子方山自长一二氏页生"),
                                   QStringLiteral("易氏第一图"), QStringLiteral("第12页 卷三 谱")};
        Sheet s;
        s.setColumnWidth(1, 1, 60);
        FormatPatch face;
        face.fontName = s.fontNameIndex(font.toStdString());
        face.fontSize = 14;
        for (int i = 0; i < texts.size(); ++i) {
            const CellRange cell = at(qPrintable(QStringLiteral("A%1").arg(i + 1)));
            s.setValue(cell, texts[i].toStdString());
            s.applyFormat(cell, face);
        }
        const QString painted = texts.join(QString()).remove(QChar(u' '));
        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("文字.pdf"));
        std::string error;
        QVERIFY2(writePdf(s, pdf, &error), error.c_str());
        QCOMPARE(extractedText(pdf), painted);

        // The preview's PDF export goes through the printer.
        const QString printed = dir.filePath(QStringLiteral("打印.pdf"));
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(printed);
        printSheet(s, &printer);
        QCOMPARE(extractedText(printed), painted);
    }
};

QTEST_MAIN(TestPdfText)
#include "tst_pdftext.moc"
