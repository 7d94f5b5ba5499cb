#include "editor/CommandStates.h"
#include "editor/MainWindowLayout.h"

#include <QtTest>

using namespace editor;

Q_DECLARE_METATYPE(editor::Rect)

namespace
{
// A desktop window with a frame, a title bar and a menu bar.
const Chrome kChrome{8, 50};

LayoutInput input(int sw, int sh, const char* type = "", const char* xc = "", const char* zf = "")
{
    LayoutInput in;
    in.screen = {sw, sh};
    in.chrome = kChrome;
    in.volumeType = type;
    in.selectedXc = xc;
    in.selectedZf = zf;
    return in;
}
} // namespace

class TestMainWindowLayout : public QObject
{
    Q_OBJECT
  private Q_SLOTS:
    void creation_data()
    {
        QTest::addColumn<int>("screenWidth");
        QTest::addColumn<Rect>("frame");
        QTest::newRow("800 wide screen") << 800 << Rect{30, 40, 800, 600};
        QTest::newRow("960 wide screen") << 960 << Rect{30, 40, 960, 600};
        QTest::newRow("1920 wide screen") << 1920 << Rect{480, 40, 960, 600};
    }
    void creation()
    {
        QFETCH(int, screenWidth);
        QFETCH(Rect, frame);
        QCOMPARE(creationFrame({30, 40, 640, 600}, {screenWidth, 1080}), frame);
    }

    void designs_data()
    {
        QTest::addColumn<int>("screenWidth");
        QTest::addColumn<int>("screenHeight");
        QTest::addColumn<int>("outerWidth");
        QTest::addColumn<Rect>("window");
        QTest::addColumn<int>("zoom");
        QTest::addColumn<int>("treeFont");
        QTest::newRow("800 screen, first resize")
            << 800 << 600 << 800 << Rect{-80, -60, 960, 720} << 80 << 12;
        QTest::newRow("1300 on 1920x1080")
            << 1920 << 1080 << 1300 << Rect{320, 8, 1280, 1032} << 95 << 18;
        QTest::newRow("1100 on 1920x1080")
            << 1920 << 1080 << 1100 << Rect{480, 180, 960, 720} << 80 << 12;
        QTest::newRow("exactly 1280")
            << 1920 << 1080 << 1280 << Rect{320, 8, 1280, 1032} << 95 << 18;
        QTest::newRow("1279") << 1920 << 1080 << 1279 << Rect{480, 180, 960, 720} << 80 << 12;
    }
    void designs()
    {
        QFETCH(int, screenWidth);
        QFETCH(int, screenHeight);
        QFETCH(int, outerWidth);
        QFETCH(Rect, window);
        QFETCH(int, zoom);
        QFETCH(int, treeFont);
        const MainLayout l = layoutMainWindow(designLayout(), {0, 0, outerWidth, 800},
                                              input(screenWidth, screenHeight));
        QCOMPARE(l.window, window);
        QCOMPARE(l.canvasZoom, zoom);
        QCOMPARE(l.fontSizes.at("树型框_谱卷目录"), treeFont);
        QVERIFY(l.visible.at("超级按钮_左右"));
    }

    // Figures of the small design, client 952 x 670.
    void commonRulesSmallDesign()
    {
        const MainLayout l = layoutMainWindow(designLayout(), {0, 0, 960, 720}, input(1920, 1080));
        QCOMPARE(l.rects.at("分组框_卷目录"), (Rect{6, 64, 952 * 111 / 960, 670 - 72}));
        QCOMPARE(l.rects.at("树型框_谱卷目录"), (Rect{5, 26, 110 - 12, 598 - 36}));
        // CH - 120 would reach 614: the content group stops above the move group.
        QCOMPARE(l.rects.at("分组框_卷内容"), (Rect{118, 64, 267, 612 - 2 - 64}));
        QCOMPARE(l.rects.at("树型框_卷内容"), (Rect{8, 26, 252, 546 - 36}));
        QCOMPARE(l.rects.at("分组框_移动"), (Rect{118, 612, 267, 45}));
        const int A = 110 + 267;
        QCOMPARE(l.rects.at("分组框_保存资料"), (Rect{A + 12, 614, 178, 45}));
        QCOMPARE(l.rects.at("分组框_其它"), (Rect{A + 178 + 18, 615, 372, 45}));
        QCOMPARE(l.rects.at("分组框_联系住址"), (Rect{A + 178 + 18, 540, 372, 68}));
        QCOMPARE(l.width("编辑框_联系方式"), 372 - 90);
        QCOMPARE(l.rects.at("分组框_个人生平"), (Rect{A + 12, 64, 952 * 172 / 960, 544}));
        QCOMPARE(l.rects.at("分组框_图片"), (Rect{A + 170 + 18, 64, 952 * 384 / 960, 720 - 249}));
        QCOMPARE(l.rects.at("分组框_世系图"), (Rect{A + 12, 62, 952 * 560 / 960, 720 - 125}));
        // The canvas and its scroll bar stay inside the group: 6 pixels each side.
        QCOMPARE(l.left("图形窗口_设计窗口"), 6);
        QCOMPARE(l.width("图形窗口_设计窗口"), 555 - 12);
        QCOMPARE(l.left("超级按钮_左右"), A + 12 - 6);
        QCOMPARE(l.left("组合框换"), 870);
        QCOMPARE(l.rects.at("图片框2"), (Rect{A + 12, 251, 12, 12}));
        QVERIFY(!l.emptyContactAndAddress);
    }

    void volumeTypeAndRow_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("xc");
        QTest::addColumn<QString>("zf");
        QTest::addColumn<int>("photoHeight");
        QTest::addColumn<bool>("photoShown");
        QTest::addColumn<bool>("biographyShown");
        QTest::addColumn<bool>("emptied");
        QTest::newRow("lineage, living") << QStringLiteral("世系") << "0"
                                         << "1" << 720 - 249 << true << true << false;
        QTest::newRow("lineage, deceased") << QStringLiteral("世系") << "0"
                                           << "0" << 720 - 176 << true << true << true;
        QTest::newRow("biography, text") << QStringLiteral("传记") << "0"
                                         << "1" << 720 - 176 << false << true << false;
        QTest::newRow("biography, photo") << QStringLiteral("传记") << "1"
                                          << "1" << 720 - 176 << true << false << false;
    }
    void volumeTypeAndRow()
    {
        QFETCH(QString, type);
        QFETCH(QString, xc);
        QFETCH(QString, zf);
        QFETCH(int, photoHeight);
        QFETCH(bool, photoShown);
        QFETCH(bool, biographyShown);
        QFETCH(bool, emptied);
        const std::string t = type.toStdString();
        const std::string x = xc.toStdString();
        const std::string z = zf.toStdString();
        const MainLayout l = layoutMainWindow(designLayout(), {0, 0, 960, 720},
                                              input(1920, 1080, t.c_str(), x.c_str(), z.c_str()));
        QCOMPARE(l.height("分组框_图片"), photoHeight);
        QCOMPARE(l.height("图片框1"), photoHeight - 36);
        QCOMPARE(l.visible.at("分组框_图片"), photoShown);
        QCOMPARE(l.visible.at("分组框_个人生平"), biographyShown);
        QCOMPARE(l.emptyContactAndAddress, emptied);
    }

    void biographyVolumeUsesItsOwnWidths()
    {
        const MainLayout l = layoutMainWindow(designLayout(), {0, 0, 1300, 900},
                                              input(1920, 1080, "传记", "0", "1"));
        const int A = 1272 * 111 / 960 + 1272 * 270 / 960;
        QCOMPARE(l.rects.at("分组框_个人生平").left, A + 12);
        QCOMPARE(l.width("分组框_个人生平"), 1280 * 560 / 960);
        QCOMPARE(l.rects.at("分组框_图片"), (Rect{A + 18, 64, 1272 * 560 / 960, 1032 - 176}));
        QCOMPARE(l.width("编辑框_生平事迹"), 1280 * 560 / 960 - 20);
        QCOMPARE(l.fontSizes.at("编辑框_生平事迹"), 17);
    }

    void memberPanel_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("large");
        QTest::addColumn<QString>("zf");
        QTest::addColumn<bool>("chart");
        QTest::addColumn<bool>("photo");
        QTest::addColumn<bool>("contact");
        QTest::addColumn<int>("photoHeight");
        QTest::addColumn<int>("textFont");
        QTest::newRow("lineage directory") << int(PanelKind::LineageDirectory) << false << "1"
                                           << true << false << true << 720 - 249 << 16;
        QTest::newRow("lineage member") << int(PanelKind::LineageMember) << false << "1" << false
                                        << true << true << 720 - 249 << 16;
        QTest::newRow("deceased member") << int(PanelKind::LineageMember) << false << "0" << false
                                         << true << true << 720 - 176 << 16;
        QTest::newRow("member, large") << int(PanelKind::LineageMember) << true << "1" << false
                                       << true << true << 1032 - 249 << 22;
        QTest::newRow("biography entry") << int(PanelKind::BiographyEntry) << false << "1" << false
                                         << false << false << 720 - 176 << 13;
    }
    void memberPanel()
    {
        QFETCH(int, kind);
        QFETCH(bool, large);
        QFETCH(QString, zf);
        QFETCH(bool, chart);
        QFETCH(bool, photo);
        QFETCH(bool, contact);
        QFETCH(int, photoHeight);
        QFETCH(int, textFont);
        const std::string z = zf.toStdString();
        const LayoutInput in = input(
            1920, 1080, kind == int(PanelKind::BiographyEntry) ? "传记" : "世系", "0", z.c_str());
        MainLayout l = layoutMainWindow(designLayout(), {0, 0, large ? 1300 : 960, 720}, in);
        l = memberPanelLayout(l, PanelKind(kind), in);
        const int W = l.window.width;
        const int H = l.window.height;
        const int A = l.width("分组框_卷目录") + l.width("分组框_卷内容");
        QCOMPARE(l.visible.at("分组框_世系图"), chart);
        QCOMPARE(l.visible.at("超级按钮_左右"), chart);
        QCOMPARE(l.visible.at("分组框_图片"), photo);
        QCOMPARE(l.visible.at("分组框_联系住址"), contact);
        QCOMPARE(l.height("分组框_图片"), photoHeight);
        QCOMPARE(l.fontSizes.at("编辑框_生平事迹"), textFont);
        if (kind == int(PanelKind::LineageDirectory)) {
            QCOMPARE(l.rects.at("分组框_世系图"),
                     (Rect{A + 12, 62, (W - kChrome.width) * 564 / 960, H - 125}));
            QCOMPARE(l.canvasZoom, 80);
            QCOMPARE(l.left("超级按钮_左右"), A + 6);
        }
        if (kind == int(PanelKind::LineageMember)) {
            QCOMPARE(l.width("分组框_个人生平"), W * 180 / 960);
            QCOMPARE(l.left("分组框_图片"), A + W * 180 / 960 + 16);
            QCOMPARE(l.width("分组框_图片"), W * 376 / 960);
            QCOMPARE(l.emptyContactAndAddress, zf == QStringLiteral("0"));
        }
        if (kind == int(PanelKind::BiographyEntry)) {
            QCOMPARE(l.left("分组框_图片"), W * 390 / 960);
            QCOMPARE(l.width("分组框_图片"), W * 555 / 960);
            QCOMPARE(l.width("编辑框_生平事迹"), W * 560 / 960 - 16);
            QVERIFY(l.visible.at("选择框_印"));
        }
    }

    void sidePanelsHiddenAndShownAgain_data()
    {
        QTest::addColumn<int>("outerWidth");
        QTest::newRow("large") << 1300;
        QTest::newRow("small") << 960;
    }
    void sidePanelsHiddenAndShownAgain()
    {
        QFETCH(int, outerWidth);
        const LayoutInput in = input(1920, 1080, "世系", "0", "1");
        const MainLayout shown = layoutMainWindow(designLayout(), {0, 0, outerWidth, 800}, in);
        const MainLayout hidden = toggleSidePanels(shown, in);
        QVERIFY(!hidden.visible.at("分组框_卷目录"));
        QVERIFY(!hidden.visible.at("分组框_卷内容"));
        QVERIFY(!hidden.visible.at("分组框_移动"));
        QVERIFY(!hidden.sidePanelPointsLeft);
        const int CW = shown.window.width - kChrome.width;
        QCOMPARE(hidden.left("分组框_世系图"), 8);
        QCOMPARE(hidden.width("分组框_世系图"), CW - 16);
        QCOMPARE(hidden.width("图形窗口_设计窗口"), CW - 16 - 12);
        QCOMPARE(hidden.left("超级按钮_左右"), 2);
        const MainLayout again = toggleSidePanels(hidden, in);
        QVERIFY(again.visible.at("分组框_卷目录"));
        QVERIFY(again.sidePanelPointsLeft);
        QCOMPARE(again.rects, shown.rects);
        QCOMPARE(again.window, shown.window);
    }

    void commandStates_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<int>("fbh");
        QTest::addColumn<int>("sdh");
        QTest::addColumn<int>("maxPosition");
        QTest::addColumn<QString>(
            "states"); // sibling child modify tool3 tool4 tool67 tool1718 up down side photo
        QTest::addColumn<QString>("captions");
        QTest::newRow("lineage directory, only one")
            << QStringLiteral("世系") << 0 << 1 << 1 << "00101101010"
            << "修改目录删除目录";
        QTest::newRow("lineage directory, first")
            << QStringLiteral("世系") << 0 << 1 << 3 << "00101100110"
            << "修改目录删除目录";
        QTest::newRow("lineage directory, middle")
            << QStringLiteral("世系") << 0 << 2 << 3 << "00101101110"
            << "修改目录删除目录";
        QTest::newRow("lineage member") << QStringLiteral("世系") << 5 << 12 << 3 << "11111110000"
                                        << "修改记录删除记录";
        QTest::newRow("biography entry") << QStringLiteral("传记") << 0 << 2 << 2 << "00100101001"
                                         << "修改目录删除目录";
    }
    void commandStates()
    {
        QFETCH(QString, type);
        QFETCH(int, fbh);
        QFETCH(int, sdh);
        QFETCH(int, maxPosition);
        QFETCH(QString, states);
        QFETCH(QString, captions);
        CommandStates s = statesAfterCreation();
        s += statesAfterVolumeSelected(type.toStdString());
        s += statesAfterRowSelected(type.toStdString(), fbh, sdh, maxPosition);
        const std::optional<bool> flags[] = {
            s.menuInsertSibling, s.menuInsertChild,  s.menuModifyDelete, s.toolInsertSibling,
            s.toolInsertChild,   s.toolModifyDelete, s.toolAncestry,     s.moveUp,
            s.moveDown,          s.sidePanelShown,   s.showPhotoBoxShown};
        QString got;
        for (const std::optional<bool>& flag : flags) {
            QVERIFY(flag.has_value());
            got += *flag ? QLatin1Char('1') : QLatin1Char('0');
        }
        QCOMPARE(got, states);
        QCOMPARE(QString::fromStdString(*s.modifyCaption + *s.deleteCaption), captions);
    }

    void volumeSelectionStates()
    {
        CommandStates s = statesAfterCreation();
        QVERIFY(*s.menuInsertSibling && *s.menuModifyDelete && !*s.toolInsertSibling &&
                !*s.toolAncestry);
        s += statesAfterVolumeSelected("传记");
        QVERIFY(!*s.menuAddMembers && *s.showPhotoBoxShown && !*s.menuInsertSibling && !*s.moveUp);
        s += statesAfterVolumeSelected("世系");
        QVERIFY(*s.menuAddMembers && !*s.showPhotoBoxShown);
    }
};

QTEST_GUILESS_MAIN(TestMainWindowLayout)
#include "tst_mainwindowlayout.moc"
