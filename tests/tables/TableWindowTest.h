#pragma once

// What the lineage-table window tests share: a genealogy with one lineage
// volume of two directories whose members carry texts long enough to run
// over several pages, and the run of a window's generate button.

#include "editor/GenealogyFixture.h"
#include "platform/ui/ScriptedDialogService.h"
#include "sheets/ExcelSession.h"
#include "support/Texts.h"

#include <QDir>
#include <QPrinter>
#include <QPushButton>
#include <QtTest>

using testsupport::repeated;

inline void fillLineage(GenealogyFixture& f)
{
    store::saveStartSettings("湖南长沙", "张氏宗谱", "百忍堂");
    f.addVolumes(1);
    f.exec("UPDATE 卷目录 SET js='始祖卷' WHERE bh=1");
    const std::string v = "卷零一";
    const std::string bio =
        "生于一九四九年十月初一日，卒于一九八七年十二月三十日。一生勤俭，教子有方。";
    f.addRow(v, 1, "长房", 0, 1);
    f.addRow(v, 2, "德华", 1, 20, "", "1", repeated(bio, 3));
    f.addRow(v, 3, "正林", 2, 21, "德华长子", "1", bio);
    f.addRow(v, 4, "明才", 3, 22, "正林长子", "1", bio + "\r\n" + bio);
    f.addRow(v, 5, "光贵", 4, 23, "明才长子", "1", "");
    f.addRow(v, 6, "远清", 5, 24, "光贵长子", "1", bio);
    f.addRow(v, 7, "正云", 2, 21, "德华次子", "1", repeated(bio, 2));
    f.addRow(v, 8, "明平", 7, 22, "正云长子", "1", "");
    f.addRow(v, 9, "秀兰", 7, 22, "正云长女", "1", bio);
    f.addRow(v, 10, "二房", 0, 2);
    f.addRow(v, 11, "德安", 10, 20, "", "1", bio);
    f.addRow(v, 12, "正福", 11, 21, "德安长子", "1", repeated(bio, 4));
    f.addRow(v, 13, "正寿", 11, 21, "德安次子", "1", "");
}

// Clicks the window's generate button with the script answering every box;
// with ZONGPU_SNAPSHOT_DIR set, the preview is also printed to a PDF there.
inline void runGenerate(ui::ScriptedDialogService& script, QPushButton* button,
                        const QString& snapshot)
{
    const QString dir = qEnvironmentVariable("ZONGPU_SNAPSHOT_DIR");
    if (!dir.isEmpty())
        script.onPreview([dir, snapshot](const std::function<void(QPrinter*)>& paint) {
            QPrinter printer(QPrinter::HighResolution);
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(dir + QLatin1Char('/') + snapshot + QStringLiteral(".pdf"));
            paint(&printer);
        });
    QTest::mouseClick(button, Qt::LeftButton);
}

// The saved file, copied to the snapshot folder when there is one.
inline QString savedFile(const QString& folder, const QString& file, const QString& snapshot)
{
    const QString path =
        QString::fromStdString(store::genealogyFolder(GenealogyFixture::kId).string()) +
        QLatin1Char('/') + folder + QLatin1Char('/') + file;
    const QString dir = qEnvironmentVariable("ZONGPU_SNAPSHOT_DIR");
    if (!dir.isEmpty()) {
        QFile::remove(dir + QLatin1Char('/') + snapshot + QStringLiteral(".xlsx"));
        QFile::copy(path, dir + QLatin1Char('/') + snapshot + QStringLiteral(".xlsx"));
    }
    return path;
}
