// Every character of a member's or an entry's text is printed exactly once,
// whatever its line breaks: each output that cuts texts into pieces or boxes
// is built from a genealogy whose texts are written in short paragraphs (CR
// LF and lone LF, blank lines, digits, Latin letters, Extension-B
// characters), printed into a PDF by the page painter and read back with
// pdftotext.
//
// With ZONGPU_PRINT_CHECK_DIR set, keepOutputsForComparison builds a large
// genealogy instead (ZONGPU_PRINT_CHECK_MEMBERS, ZONGPU_PRINT_CHECK_ENTRIES;
// ZONGPU_PRINT_CHECK_TEXTS=unusual for texts with tabs, lone CR and LF, names
// of 1 to 10 characters and 3:4 photos) and keeps, for every output, its
// workbook, its PDF, the characters it is to print and where each page
// prints each cell, for tools/print-check/compare_printed.py, which compares
// them with LibreOffice's print of the same workbooks.
#include "biographies/BiographyExport.h"
#include "biographies/BiographySheet.h"
#include "charts/HangingLineChart.h"
#include "charts/MelonVineChart.h"
#include "charts/OutlineCharts.h"
#include "platform/db/Connection.h"
#include "platform/db/Recordset.h"
#include "platform/office/FontResolver.h"
#include "platform/office/PagePainter.h"
#include "platform/office/XlsxWriter.h"
#include "sheets/DirectoryWalk.h"
#include "sheets/ExcelSession.h"
#include "sheets/OutputSession.h"
#include "sheets/SheetHelpers.h"
#include "store/Folders.h"
#include "store/ProgramState.h"
#include "support/GenealogyFixture.h"
#include "support/TestHome.h"
#include "tables/FiveGenEngine.h"
#include "tables/FiveGenHorizontalSheet.h"
#include "tables/FiveGenVerticalSheet.h"
#include "tables/ModernCollection.h"
#include "tables/ModernSheets.h"

#include "PrintedCells.h"
#include "PrintedOutputs.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <QtTest>

namespace
{

using namespace printedoutputs;

// Printed around the texts: side columns, page labels, headings.
const char* const kLabels = "张氏宗谱百忍堂卷零一二第页世系长次三四五六七八九十廿卅百千万";

// Phrases of a biography; a paragraph takes a few of them.
const char* const kPhrases[] = {
    "幼年家贫，随父务农。",  "1968年任中学教师，",     "后迁居湖南长沙。",
    "毕业于Hunan师范学院，", "育有二子一女。",         "晚年热心族务，参与修谱。",
    "生于19490315，",        "卒于20011124。",         "曾任村支部书记多年，",
    "为人忠厚，乡邻称道。",  "捐资修建祠堂𠀅一座，",   "字𡈼山，号𣴑溪居士。",
    "早岁从军，转战南北。",  "1978年恢复高考后入学，", "从事水利工作三十余年。",
    "善书法，尤工楷书。",    "与妻李氏相濡以沫。",     "著有《家训》一卷。",
};

// Extension-B characters that some names take in place of their last one.
const char* const kNameExtensionB[] = {"𨿸", "𠀁", "𪚥", "𠮷", "𤭢"};

// A text of `breaks` + 1 paragraphs, about `length` characters, its breaks
// CR LF, lone LF and now and then a blank line.
std::string paragraphs(int seed, int breaks, int length)
{
    const int count = int(std::size(kPhrases));
    const int perParagraph = std::max(1, length / (breaks + 1) / 8);
    std::string text;
    for (int p = 0; p <= breaks; ++p) {
        for (int k = 0; k < perParagraph; ++k)
            text += kPhrases[(seed * 7 + p * 5 + k * 3) % count];
        if (p == breaks)
            break;
        const int kind = (seed + p) % 5;
        text += kind == 0 ? "\n" : kind == 1 ? "\r\n\r\n" : "\r\n";
    }
    return text;
}

// Texts of unusual make: tabs at the start of paragraphs and within them,
// lone CR and lone LF between them, CR LF now and then.
std::string unusualParagraphs(int seed, int breaks, int length)
{
    const int count = int(std::size(kPhrases));
    const int perParagraph = std::max(1, length / (breaks + 1) / 8);
    std::string text;
    for (int p = 0; p <= breaks; ++p) {
        if ((seed + p) % 3 == 0)
            text += "\t";
        for (int k = 0; k < perParagraph; ++k) {
            if (k > 0 && (seed + k) % 4 == 0)
                text += "\t";
            text += kPhrases[(seed * 7 + p * 5 + k * 3) % count];
        }
        if (p == breaks)
            break;
        const int kind = (seed + p) % 4;
        text += kind == 0 ? "\n" : kind == 1 ? "\r" : kind == 2 ? "\r\n" : "\n\n";
    }
    return text;
}

// A name of `length` (1 to 10) characters.
std::string nameOfLength(int seed, int length)
{
    static const char32_t kChars[] = U"欧阳司马上官诸葛东方德华子光明远承宗";
    std::u32string name;
    for (int i = 0; i < length; ++i)
        name += kChars[std::size_t(seed + i * 5) % (std::size(kChars) - 1)];
    return QString::fromStdU32String(name).toStdString();
}

bool unusualTexts()
{
    return qEnvironmentVariable("ZONGPU_PRINT_CHECK_TEXTS") == QStringLiteral("unusual");
}

using Counts = QMap<char32_t, int>;

// Characters of a text as printed text is compared: compatibility forms
// folded (full-width digits and letters, ideographic spaces), white space
// left out.
Counts countsOf(const QString& text)
{
    Counts counts;
    for (const char32_t c : text.normalized(QString::NormalizationForm_KC).toUcs4())
        if (!QChar::isSpace(c))
            ++counts[c];
    return counts;
}

Counts countsOf(const std::string& text)
{
    return countsOf(QString::fromStdString(text));
}

void add(Counts& to, const Counts& from)
{
    for (auto it = from.cbegin(); it != from.cend(); ++it)
        to[it.key()] += it.value();
}

// The genealogy of the check: its lineage texts fit the pieces that the
// five-generation tables print (at most 4 across, 8 stacked).
struct Genealogy {
    Counts lineageTexts;   // of every member
    Counts biographyTexts; // of every entry
    QSet<char32_t> around; // characters printed around the texts
};

bool buildGenealogy(int members, int entries, Genealogy& g, QString& error)
{
    fixture::GenealogyOptions options;
    options.genealogyId = kId;
    options.members = members;
    options.directoriesPerVolume = 2;
    options.biographyVolumes = 1;
    options.entriesPerBiographyVolume = entries;
    std::string why;
    if (!fixture::buildGenealogy(options, nullptr, &why)) {
        error = QString::fromStdString(why);
        return false;
    }
    db::Connection conn;
    if (!conn.open(store::databasePath(kId).string()) || !conn.begin()) {
        error = QStringLiteral("cannot open the genealogy");
        return false;
    }
    for (const std::string& table : {kLineage, kBiographies}) {
        const bool lineage = table == kLineage;
        struct Read {
            int bh;
            std::string mz;
            long long fbh;
            std::string fz;
        };
        std::vector<Read> rows;
        {
            db::Recordset rs;
            rs.bind(conn);
            if (!rs.open("select bh, mz, fbh, fz from " + table)) {
                error = QStringLiteral("cannot read ") + QString::fromStdString(table);
                return false;
            }
            for (int i = 0; i < rs.recordCount(); ++i, rs.moveNext())
                rows.push_back({int(rs.integer(0)), rs.text(1), rs.integer(2), rs.text(3)});
        }
        for (const Read& row : rows) {
            const int bh = row.bh;
            std::string name = row.mz;
            if (lineage && row.fbh == 0) { // a directory row
                for (const char32_t c : countsOf(name).keys())
                    g.around += c;
                continue;
            }
            // 5 to 20 line breaks; lineage texts of up to 130 characters.
            const int breaks = 5 + bh % 16;
            const bool unusual = unusualTexts();
            const auto make = unusual ? unusualParagraphs : paragraphs;
            const std::string js = lineage ? make(bh, breaks, 60 + bh % 70)
                                           : make(bh, breaks, 100 + (bh * 373) % 1400);
            // Every 50th entry prints its photo instead of its text.
            const std::string xc = unusual && !lineage && bh % 50 == 7 ? "1" : "";
            if (unusual) {
                name = nameOfLength(bh, 1 + bh % 10);
            } else if (bh % 4 == 1) {
                const auto chars = QString::fromStdString(name).toUcs4();
                name = QString::fromUcs4(reinterpret_cast<const char32_t*>(chars.constData()),
                                         chars.size() - 1)
                           .toStdString() +
                       kNameExtensionB[bh % std::size(kNameExtensionB)];
            }
            if (!conn.execute("update " + table + " set js=?, mz=?, xc=? where bh=?",
                              {db::Value(js), db::Value(name), db::Value(xc),
                               db::Value(static_cast<long long>(bh))})) {
                error = QString::fromStdString(conn.lastError());
                return false;
            }
            if (xc.empty())
                add(lineage ? g.lineageTexts : g.biographyTexts, countsOf(js));
            for (const std::string& around : {name, row.fz})
                for (const char32_t c : countsOf(around).keys())
                    g.around += c;
        }
    }
    for (const char32_t c : countsOf(std::string(kLabels)).keys())
        g.around += c;
    return conn.commit();
}

struct Output {
    const char* kind;
    bool cutsTexts; // prints the members' or entries' texts
    bool biography;
    bool saveProtected = true; // as its window saves it
};

const Output kOutputs[] = {
    {"fivegen-vertical", true, false, false},
    {"fivegen-vertical-generation", true, false, false},
    {"fivegen-horizontal", true, false, false},
    {"fivegen-horizontal-generation", true, false, false},
    {"modern-vertical", true, false},
    {"modern-horizontal", true, false},
    {"biography-rows", true, true},
    {"biography-range", true, true},
    {"biography-vertical", true, true},
    {"hanging-vertical", false, false},
    {"hanging-horizontal", false, false},
    {"full-vertical-line", false, false},
    {"melon-vine", false, false},
};

// The photo of entries that print one; none unless set.
std::string g_photo;

// Every cell text of the sheet: what the page model prints.
Counts modelCounts(const office::Sheet& sheet)
{
    Counts counts;
    sheet.grid().forEach([&](std::uint64_t, const office::Sheet::Entry& e) {
        if (e.text != 0)
            add(counts, countsOf(sheet.textAt(e.text)));
    });
    return counts;
}

// The pages of a PDF as pdftotext reads them.
QStringList pdfPages(const QString& pdf)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"),
            {QStringLiteral("-enc"), QStringLiteral("UTF-8"), pdf, QStringLiteral("-")});
    if (!p.waitForFinished(600000) || p.exitCode() != 0)
        return {};
    QStringList pages = QString::fromUtf8(p.readAllStandardOutput()).split(QChar(u'\f'));
    if (!pages.isEmpty() && pages.constLast().trimmed().isEmpty())
        pages.removeLast();
    return pages;
}

// What the printed pages hold of the characters of `texts` beyond those
// printed around them: lost (fewer than the texts hold) and printed twice
// (more), both in characters.
struct Difference {
    int expected = 0;
    int lost = 0;
    int extra = 0;
    QString first; // the first character that differs
};

Difference compare(const Counts& texts, const Counts& printed, const QSet<char32_t>& around,
                   bool withExtensionB)
{
    Difference d;
    for (auto it = texts.cbegin(); it != texts.cend(); ++it) {
        const char32_t c = it.key();
        if (around.contains(c) || (c > 0xFFFF && !withExtensionB))
            continue;
        d.expected += it.value();
        const int n = printed.value(c);
        if (n != it.value() && d.first.isEmpty())
            d.first =
                QString::fromUcs4(&c, 1) + QStringLiteral(": %1 of %2").arg(n).arg(it.value());
        d.lost += std::max(0, it.value() - n);
        d.extra += std::max(0, n - it.value());
    }
    return d;
}

QJsonObject toJson(const Counts& counts)
{
    QJsonObject o;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        o.insert(QString::fromUcs4(&it.key(), 1), it.value());
    return o;
}

} // namespace

class TestPrintedTexts : public QObject
{
    Q_OBJECT

    QTemporaryDir m_home;
    Genealogy m_genealogy;

  private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_home.isValid());
        testsupport::useFreshHome(m_home);
        QString error;
        QVERIFY2(buildGenealogy(40, 6, m_genealogy, error), qPrintable(error));
        // The fixture's own texts: 5 to 20 breaks, Extension-B characters.
        const QString sample = QString::fromStdString(paragraphs(9, 14, 120));
        QCOMPARE(sample.count(QChar(u'\n')), 14 + (sample.count(QStringLiteral("\r\n\r\n"))));
        QVERIFY(sample.contains(QChar(u'\n')) && sample.contains(QStringLiteral("\r\n")));
        QVERIFY(m_genealogy.lineageTexts.contains(U'𠀅'));
    }
    void cleanup() { sheets::releaseExcelSession(); }

    void everyCharacterIsPrintedOnce_data()
    {
        QTest::addColumn<QString>("kind");
        for (const Output& o : kOutputs)
            if (o.cutsTexts)
                QTest::newRow(o.kind) << QString::fromLatin1(o.kind);
    }
    void everyCharacterIsPrintedOnce()
    {
        QFETCH(QString, kind);
        const bool biography = kind.startsWith(QStringLiteral("biography"));
        QVERIFY(build(kind.toStdString(), {.addRelation = false, .photo = g_photo}));
        const office::Sheet& sheet = *sheets::activeSheet();
        const Counts& texts = biography ? m_genealogy.biographyTexts : m_genealogy.lineageTexts;
        // The page model holds every character once, Extension B included...
        const Difference model = compare(texts, modelCounts(sheet), m_genealogy.around, true);
        QVERIFY(model.expected > 500);
        QVERIFY2(model.lost == 0 && model.extra == 0, qPrintable(model.first));
        // ...and its printed pages, laid out within their boxes, print them
        // once (characters beyond U+FFFF have no text in Qt's PDF).
        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("printed.pdf"));
        std::string error;
        QVERIFY2(office::writePdf(sheet, pdf, &error), error.c_str());
        const QStringList pages = pdfPages(pdf);
        QCOMPARE(pages.size(), office::PagePainter(sheet).pageCount());
        const Difference printed =
            compare(texts, countsOf(pages.join(QString())), m_genealogy.around, false);
        QVERIFY2(printed.lost == 0 && printed.extra == 0,
                 qPrintable(QStringLiteral("%1 lost, %2 twice; %3")
                                .arg(printed.lost)
                                .arg(printed.extra)
                                .arg(printed.first)));
    }

    // Not a check of its own: keeps every output of a large genealogy for
    // the comparison with LibreOffice (see the top of this file).
    void keepOutputsForComparison()
    {
        const QString folder = qEnvironmentVariable("ZONGPU_PRINT_CHECK_DIR");
        if (folder.isEmpty())
            QSKIP("ZONGPU_PRINT_CHECK_DIR is not set");
        QTemporaryDir home;
        testsupport::useFreshHome(home);
        Genealogy g;
        QString error;
        const int members = qEnvironmentVariableIntValue("ZONGPU_PRINT_CHECK_MEMBERS");
        const int entries = qEnvironmentVariableIntValue("ZONGPU_PRINT_CHECK_ENTRIES");
        QVERIFY2(
            buildGenealogy(members > 0 ? members : 2201, entries > 0 ? entries : 1000, g, error),
            qPrintable(error));
        QVERIFY(QDir().mkpath(folder));
        if (unusualTexts()) {
            // A phone's portrait photo, 3 wide to 4 high.
            QImage photo(600, 800, QImage::Format_RGB32);
            photo.fill(Qt::darkCyan);
            g_photo = (folder + QStringLiteral("/photo-3x4.jpg")).toStdString();
            QVERIFY(photo.save(QString::fromStdString(g_photo), "JPEG"));
        }
        QJsonObject summary;
        QJsonObject around;
        for (const char32_t c : g.around)
            around.insert(QString::fromUcs4(&c, 1), 1);
        summary.insert(QStringLiteral("around"), around);
        summary.insert(QStringLiteral("lineageTexts"), toJson(g.lineageTexts));
        summary.insert(QStringLiteral("biographyTexts"), toJson(g.biographyTexts));
        QJsonObject outputs;
        for (const Output& o : kOutputs) {
            QVERIFY2(build(o.kind, {.addRelation = false, .photo = g_photo}), o.kind);
            const office::Sheet& sheet = *sheets::activeSheet();
            const QString base = folder + QLatin1Char('/') + QString::fromLatin1(o.kind);
            std::string why;
            if (o.saveProtected)
                sheets::protectSheet("2195520");
            QVERIFY2(office::saveXlsx(*sheets::excelSession().excelApp,
                                      (base + QStringLiteral(".xlsx")).toStdString(), &why),
                     why.c_str());
            QVERIFY2(office::writePdf(sheet, base + QStringLiteral(".pdf"), &why), why.c_str());
            QVERIFY2(writePrintedCells(sheet, base + QStringLiteral(".cells.json"), &why),
                     why.c_str());
            QJsonObject output;
            output.insert(QStringLiteral("pages"), office::PagePainter(sheet).pageCount());
            output.insert(QStringLiteral("texts"),
                          o.cutsTexts ? (o.biography ? QStringLiteral("biographyTexts")
                                                     : QStringLiteral("lineageTexts"))
                                      : QString());
            output.insert(QStringLiteral("model"), toJson(modelCounts(sheet)));
            outputs.insert(QString::fromLatin1(o.kind), output);
            sheets::releaseExcelSession();
        }
        summary.insert(QStringLiteral("outputs"), outputs);
        // The substitutes the program gives other programs at its start.
        QVERIFY(QDir().mkpath(folder + QStringLiteral("/fontconfig/conf.d")));
        QFile rules(folder + QStringLiteral("/fontconfig/conf.d/60-zongpu-substitutes.conf"));
        QVERIFY(rules.open(QIODevice::WriteOnly));
        rules.write(office::fontconfigSubstitutes().toUtf8());
        rules.close();
        QFile file(folder + QStringLiteral("/expected.json"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QJsonDocument(summary).toJson(QJsonDocument::Compact));
    }
};

QTEST_MAIN(TestPrintedTexts)
#include "tst_printedtexts.moc"
