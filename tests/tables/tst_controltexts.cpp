// Tabs and line breaks in stored texts, as imports and pasted documents
// bring them: every output lays a text holding tabs, lone CR and lone LF
// (Alt+Enter in a spreadsheet cell) into its page model exactly as it lays
// the same text with each tab written as a full-width space and each line
// break as CR LF. No cell holds a tab, and a line break stays only in a cell
// that wraps: the preview ignores a break in a one-line cell, other
// programs break the line there and show only a part of it.
#include "biographies/BiographyExport.h"
#include "biographies/BiographySheet.h"
#include "charts/HangingLineChart.h"
#include "charts/MelonVineChart.h"
#include "charts/OutlineCharts.h"
#include "platform/db/Connection.h"
#include "platform/db/Recordset.h"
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

#include "PrintedOutputs.h"

#include <QMap>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QtTest>

namespace
{

using namespace printedoutputs;

const char* const kPhrases[] = {
    "幼年家贫，随父务农。",   "1968年任中学教师，", "后迁居湖南长沙。",     "毕业于Hunan师范学院，",
    "育有二子一女。",         "晚年热心族务。",     "捐资修建祠堂𠀅一座，", "字𡈼山，号𣴑溪居士。",
    "从事水利工作三十余年。", "善书法，尤工楷书。",
};

// A text of paragraphs of about `length` characters in all, its breaks
// written in every way a stored text has them: CR LF, lone CR, lone LF, a
// lone CR before CR LF and LF ("。\r" + "\n\n配" joined), blank lines; tabs
// at the start of a paragraph and inside it.
std::string roughText(int seed, int length)
{
    const int count = int(std::size(kPhrases));
    const char* const breaks[] = {"\r\n", "\r", "\n", "\r\r\n\n", "\r\n\r\n"};
    std::string text = seed % 2 ? "\t" : "";
    int written = 0;
    for (int k = 0; written < length; ++k) {
        const std::string phrase = kPhrases[(seed * 3 + k * 7) % count];
        text += phrase;
        written += int(QString::fromStdString(phrase).size());
        if (k % 3 == 1)
            text += k % 2 ? "\t" : "\t\t";
        if (k % 2 == 1 && written < length)
            text += std::string(breaks[(seed + k) % std::size(breaks)]) + (k % 4 == 1 ? "\t" : "");
    }
    return text;
}

// A name or relation with a tab or a line break in it (or none).
std::string roughName(const std::string& name, int seed)
{
    const QString n = QString::fromStdString(name);
    switch (seed % 5) {
    case 0:
        return "\t" + name;
    case 1:
        return (n.left(1) + QStringLiteral("\n") + n.mid(1)).toStdString();
    case 2:
        return name + "\r";
    case 3:
        return (n.left(1) + QStringLiteral("\t") + n.mid(1)).toStdString();
    default:
        return name;
    }
}

// The text with every tab as a full-width space and every line break as CR LF.
std::string plainForm(const std::string& text)
{
    static const QRegularExpression loneBreak(QStringLiteral("\r(?!\n)|(?<!\r)\n"));
    QString s = QString::fromStdString(text);
    s.replace(QChar(u'\t'), QChar(0x3000));
    s.replace(loneBreak, QStringLiteral("\r\n"));
    return s.toStdString();
}

struct Row {
    int bh;
    long long fbh; // 0: a directory row
    std::string mz, fz, js;
};

// The rows of a volume table, and the same written back.
std::vector<Row> readRows(db::Connection& conn, const std::string& table)
{
    std::vector<Row> rows;
    db::Recordset rs;
    rs.bind(conn);
    if (rs.open("select bh, fbh, mz, fz, js from " + table))
        for (int i = 0; i < rs.recordCount(); ++i, rs.moveNext())
            rows.push_back({int(rs.integer(0)), rs.integer(1), rs.text(2), rs.text(3), rs.text(4)});
    return rows;
}

bool writeRows(db::Connection& conn, const std::string& table, const std::vector<Row>& rows)
{
    if (!conn.begin())
        return false;
    for (const Row& r : rows)
        if (!conn.execute("update " + table + " set mz=?, fz=?, js=? where bh=?",
                          {db::Value(r.mz), db::Value(r.fz), db::Value(r.js),
                           db::Value(static_cast<long long>(r.bh))}))
            return false;
    return conn.commit();
}

using Counts = QMap<char32_t, int>;

// Characters as printed texts are compared: white space left out.
Counts countsOf(const std::string& text, Counts counts = {})
{
    for (const char32_t c :
         QString::fromStdString(text).normalized(QString::NormalizationForm_KC).toUcs4())
        if (!QChar::isSpace(c))
            ++counts[c];
    return counts;
}

// The page model of a sheet as it reads: one line per cell of its used
// range (text, format, lines on its top and left edges), merged areas, row
// heights.
QStringList snapshot(const office::Sheet& sheet)
{
    QStringList lines;
    const auto used = sheet.usedRange();
    if (!used)
        return lines;
    auto line = [](const office::GridLine& l) {
        return QStringLiteral("%1.%2").arg(int(l.style)).arg(l.rgb);
    };
    for (int row = used->firstRow; row <= used->lastRow; ++row)
        for (int column = used->firstColumn; column <= used->lastColumn; ++column) {
            const office::CellFormat f = sheet.format(row, column);
            lines << QStringLiteral("%1,%2 %3 %4/%5/%6 %7%8%9%10 %11 %12|")
                             .arg(row)
                             .arg(column)
                             .arg(QString::fromStdString(sheet.fontName(f)))
                             .arg(f.fontSize)
                             .arg(int(f.horizontal))
                             .arg(int(f.vertical))
                             .arg(f.bold)
                             .arg(f.wrap)
                             .arg(f.shrink)
                             .arg(f.stacked)
                             .arg(line(sheet.topLine(row, column)))
                             .arg(line(sheet.leftLine(row, column))) +
                         QString::fromUtf8(sheet.text(row, column));
        }
    for (const office::CellRange& m : sheet.mergedAreas())
        lines << QStringLiteral("merge %1,%2:%3,%4")
                     .arg(m.firstRow)
                     .arg(m.firstColumn)
                     .arg(m.lastRow)
                     .arg(m.lastColumn);
    for (int row = 1; row <= sheet.lastCustomRow(); ++row)
        lines << QStringLiteral("row %1 %2").arg(row).arg(sheet.rowHeight(row));
    return lines;
}

// The first cell holding a tab or another control character, or a line
// break while it does not wrap; "" when there is none.
QString controlCell(const office::Sheet& sheet)
{
    QString found;
    sheet.grid().forEach([&](std::uint64_t key, const office::Sheet::Entry& e) {
        const std::string& text = sheet.textAt(e.text);
        const bool wraps = sheet.formatAt(e.format).wrap;
        for (const char c : text) {
            const bool lineBreak = c == '\r' || c == '\n';
            if (found.isEmpty() && (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) &&
                (!lineBreak || !wraps))
                found = QStringLiteral("cell %1: %2").arg(key).arg(QString::fromStdString(text));
        }
    });
    return found;
}

// Characters of `texts` that the model holds another number of times than
// the texts do, leaving out those printed around the texts too.
QString miscounted(const Counts& texts, const Counts& model, const QSet<char32_t>& around)
{
    QString out;
    for (auto it = texts.cbegin(); it != texts.cend(); ++it)
        if (!around.contains(it.key()) && model.value(it.key()) != it.value())
            out += QString::fromUcs4(&it.key(), 1) +
                   QStringLiteral(" %1 of %2; ").arg(model.value(it.key())).arg(it.value());
    return out;
}

Counts modelCounts(const office::Sheet& sheet)
{
    Counts counts;
    sheet.grid().forEach([&](std::uint64_t, const office::Sheet::Entry& e) {
        if (e.text != 0)
            counts = countsOf(sheet.textAt(e.text), std::move(counts));
    });
    return counts;
}

} // namespace

class TestControlTexts : public QObject
{
    Q_OBJECT

    QTemporaryDir m_home;
    std::vector<Row> m_lineage, m_biographies; // as stored, rough
    Counts m_lineageTexts, m_biographyTexts;
    QSet<char32_t> m_around; // printed around the texts: names, relations, labels

    bool store(bool plain)
    {
        db::Connection conn;
        if (!conn.open(store::databasePath(kId).string()))
            return false;
        for (const bool lineage : {true, false}) {
            std::vector<Row> rows = lineage ? m_lineage : m_biographies;
            if (plain)
                for (Row& r : rows) {
                    r.mz = plainForm(r.mz);
                    r.fz = plainForm(r.fz);
                    r.js = plainForm(r.js);
                }
            if (!writeRows(conn, lineage ? kLineage : kBiographies, rows))
                return false;
        }
        return true;
    }

  private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_home.isValid());
        testsupport::useFreshHome(m_home);
        fixture::GenealogyOptions options;
        options.genealogyId = kId;
        options.members = 40;
        options.directoriesPerVolume = 2;
        options.biographyVolumes = 1;
        options.entriesPerBiographyVolume = 6;
        std::string why;
        QVERIFY2(fixture::buildGenealogy(options, nullptr, &why), why.c_str());
        db::Connection conn;
        QVERIFY(conn.open(store::databasePath(kId).string()));
        m_lineage = readRows(conn, kLineage);
        m_biographies = readRows(conn, kBiographies);
        QVERIFY(m_lineage.size() > 30 && m_biographies.size() == 6);
        for (const char32_t c :
             countsOf(kName + kHall + kLineage + kBiographies + "第一二三四五六七八九十廿卅页")
                 .keys())
            m_around.insert(c);
        for (Row& r : m_lineage) {
            for (const std::string& t : {r.mz, r.fz})
                for (const char32_t c : countsOf(t).keys())
                    m_around.insert(c);
            r.mz = roughName(r.mz, r.bh);
            r.fz = roughName(r.fz, r.bh + 1);
            if (r.fbh == 0) { // directories head tables and charts, and print no text
                r.mz = "\t" + r.mz;
                continue;
            }
            // Lineage texts within what the five-generation tables print.
            r.js = roughText(r.bh, 40 + r.bh % 50);
            m_lineageTexts = countsOf(r.js, std::move(m_lineageTexts));
        }
        for (Row& r : m_biographies) {
            for (const char32_t c : countsOf(r.mz).keys())
                m_around.insert(c);
            r.mz = roughName(r.mz, r.bh);
            r.js = roughText(r.bh, 200 + r.bh * 131 % 1200);
            m_biographyTexts = countsOf(r.js, std::move(m_biographyTexts));
        }
        QVERIFY(store(false));
    }
    void cleanup() { sheets::releaseExcelSession(); }

    void sameAsPlainForm_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("texts"); // 0 none, 1 lineage, 2 biographies
        const std::pair<const char*, int> kinds[] = {
            {"fivegen-vertical", 1},   {"fivegen-vertical-generation", 1},
            {"fivegen-horizontal", 1}, {"fivegen-horizontal-generation", 1},
            {"modern-vertical", 1},    {"modern-horizontal", 1},
            {"biography-rows", 2},     {"biography-range", 2},
            {"biography-vertical", 2}, {"hanging-vertical", 0},
            {"hanging-horizontal", 0}, {"full-vertical-line", 0},
            {"melon-vine", 0},
        };
        for (const auto& [kind, texts] : kinds)
            QTest::newRow(kind) << QString::fromLatin1(kind) << texts;
    }
    void sameAsPlainForm()
    {
        QFETCH(QString, kind);
        QFETCH(int, texts);
        QVERIFY(store(false));
        QVERIFY(build(kind.toStdString(), {.addRelation = true, .photo = {}}));
        const office::Sheet& rough = *sheets::activeSheet();
        const QString control = controlCell(rough);
        QVERIFY2(control.isEmpty(), qPrintable(control));
        // Every character of the texts is in the model, once.
        if (texts) {
            const QString wrong = miscounted(texts == 1 ? m_lineageTexts : m_biographyTexts,
                                             modelCounts(rough), m_around);
            QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
        }
        const QStringList before = snapshot(rough);
        QVERIFY2(before.size() > 20, qPrintable(QString::number(before.size())));
        sheets::releaseExcelSession();

        QVERIFY(store(true));
        QVERIFY(build(kind.toStdString(), {.addRelation = true, .photo = {}}));
        const QStringList after = snapshot(*sheets::activeSheet());
        QCOMPARE(after.size(), before.size());
        for (qsizetype i = 0; i < before.size(); ++i)
            QCOMPARE(before[i], after[i]);
    }
};

QTEST_MAIN(TestControlTexts)
#include "tst_controltexts.moc"
