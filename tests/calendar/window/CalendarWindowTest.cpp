#include "calendar/window/CalendarWindow.h"
#include "calendar/AstronomicalCore.h"
#include "calendar/CalendarState.h"
#include "calendar/MonthRecords.h"
#include "calendar/window/BeijingClock.h"
#include "calendar/window/CalendarWindowRegistration.h"
#include "calendar/window/DrawingBoard.h"
#include "calendar/window/Places.h"
#include "calendar/window/TrueSolarTime.h"
#include "editor/WindowNames.h"
#include "platform/ui/ScriptedDialogService.h"
#include "platform/ui/WindowRegistry.h"

#include <QAbstractTextDocumentLayout>
#include <QComboBox>
#include <QFontMetrics>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>

using namespace calendar_window;

namespace
{

// 2024-03-15 10:00:00 Beijing time.
constexpr std::int64_t kMarch15 = 1710468000;
// 2024-03-31 10:00:00 Beijing time.
constexpr std::int64_t kMarch31 = kMarch15 + 16 * 86400;

const QColor kSelected(238, 255, 255);
const QColor kToday(255, 204, 204);

} // namespace

class CalendarWindowTest : public QObject
{
    Q_OBJECT

    ui::ScriptedDialogService* m_dialogs = nullptr;

    QComboBox* box(CalendarWindow& w, const char* name)
    {
        return w.findChild<QComboBox*>(QString::fromUtf8(name));
    }
    QString text(CalendarWindow& w, const char* name)
    {
        const QString n = QString::fromUtf8(name);
        if (auto* c = w.findChild<QComboBox*>(n))
            return c->currentText();
        if (auto* l = w.findChild<QLabel*>(n))
            return l->text();
        return w.findChild<QLineEdit*>(n)->text();
    }
    DrawingBoard* board(CalendarWindow& w)
    {
        return w.findChild<DrawingBoard*>(QStringLiteral("画板1"));
    }
    // A pixel inside the fill of the cell of the n-th day, left of its text.
    QColor cellFill(CalendarWindow& w, int n)
    {
        const CellOrigin c = cellOrigin(w.grid(), n);
        return board(w)->pixel(c.x + 3, c.y + 3);
    }
    void setBoxes(CalendarWindow& w, const QString& year, const QString& month)
    {
        box(w, "组合框1")->setEditText(year);
        box(w, "组合框2")->setEditText(month);
    }
    QPoint cellPoint(CalendarWindow& w, int n)
    {
        const CellOrigin c = cellOrigin(w.grid(), n);
        return {c.x + 20, c.y + 20};
    }

  private Q_SLOTS:
    void init()
    {
        setFixedClock(kMarch15);
        m_dialogs = new ui::ScriptedDialogService;
    }
    void cleanup()
    {
        delete m_dialogs;
        setFixedClock(std::nullopt);
    }

    void opensOnToday()
    {
        CalendarWindow w;
        QCOMPARE(w.size(), QSize(672, 428));
        QCOMPARE(text(w, "组合框1"), QStringLiteral("2024"));
        QCOMPARE(text(w, "组合框2"), QStringLiteral("3"));
        QCOMPARE(text(w, "组合框3"), QStringLiteral("15"));
        QCOMPARE(text(w, "组合框4"), QStringLiteral("公历纪元"));
        QCOMPARE(text(w, "编辑框1"), QStringLiteral("2024"));
        QCOMPARE(box(w, "组合框1")->count(), 14712);
        QCOMPARE(box(w, "组合框3")->count(), 31);
        QCOMPARE(box(w, "组合框4")->count(), 28);
        QCOMPARE(cellFill(w, 15), kToday);
        QCOMPARE(cellFill(w, 14), QColor(Qt::white));
        QCOMPARE(text(w, "日"), QStringLiteral("15"));
        QCOMPARE(text(w, "公历"), QStringLiteral("2024年  03月"));
        QCOMPARE(text(w, "星期"), QStringLiteral("甲辰年 星期五 双鱼座"));
        QCOMPARE(text(w, "农历"), QStringLiteral("4722年 二月大 初六日"));
        QVERIFY(text(w, "JD").startsWith(QStringLiteral(" JD 2460385(8840)")));
        QCOMPARE(text(w, "标签4"), QStringLiteral("节日：消费者权益日 "));
        QVERIFY(w.windowTitle().startsWith(QStringLiteral("甲辰年【龙年】二月 初六日 星期五")));
        QCOMPARE(board(w)->pixel(5, 20), QColor(236, 233, 216));
        QCOMPARE(board(w)->pixel(64, 100), QColor(182, 189, 209));
    }

    void narrowBoxesShowTheirWholeText()
    {
        CalendarWindow w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QLineEdit* year = box(w, "组合框1")->lineEdit();
        QVERIFY(year->width() >=
                year->fontMetrics().horizontalAdvance(QStringLiteral("-4713")) + 4);
        QLineEdit* month = box(w, "组合框2")->lineEdit();
        QVERIFY(month->width() >= month->fontMetrics().horizontalAdvance(QStringLiteral("12")) + 4);
    }

    void registeredUnderItsName()
    {
        ui::clearWindows();
        registerCalendarWindows();
        QString title;
        m_dialogs->onDialog([&title](QDialog* d) {
            title = d->objectName();
            return 0;
        });
        QVERIFY(ui::loadWindow(editor::names::calendarWindow()));
        QCOMPARE(title, QStringLiteral("CalendarWindow"));
    }

    void sixRowMonth()
    {
        CalendarWindow w;
        setBoxes(w, QStringLiteral("2026"), QStringLiteral("8"));
        w.onMonthChosen();
        QCOMPARE(w.grid().firstWeekday, 6);
        QCOMPARE(w.grid().dayCount, 31);
        const QPoint p = cellPoint(w, 31);
        QCOMPARE((p.y() - 30) / 47, 5);
        w.onBoardClick(p.x(), p.y());
        QCOMPARE(text(w, "组合框3"), QStringLiteral("31"));
        QCOMPARE(cellFill(w, 31), kSelected);
        QCOMPARE(text(w, "日"), QStringLiteral("31"));
        QCOMPARE(text(w, "公历"), QStringLiteral("2026年  08月"));
    }

    void october1582()
    {
        CalendarWindow w;
        setBoxes(w, QStringLiteral("1582"), QStringLiteral("10"));
        w.onMonthChosen();
        QCOMPARE(box(w, "组合框3")->count(), 21);
        QCOMPARE(w.grid().dayCount, 21);
        const QPoint p = cellPoint(w, 5);
        w.onBoardClick(p.x(), p.y());
        QCOMPARE(text(w, "组合框3"), QStringLiteral("15"));
        QCOMPARE(cellFill(w, 5), kSelected);
        QCOMPARE(cellFill(w, 15), QColor(Qt::white));
        QCOMPARE(text(w, "日"), QStringLiteral("15"));
        box(w, "组合框3")->setEditText(QStringLiteral("4"));
        w.onDayEdited();
        QCOMPARE(cellFill(w, 4), kSelected);
        QCOMPARE(cellFill(w, 5), QColor(Qt::white));
    }

    void februaryLists_data()
    {
        QTest::addColumn<QString>("year");
        QTest::addColumn<int>("days");
        QTest::newRow("1900") << "1900" << 28;
        QTest::newRow("2000") << "2000" << 29;
        QTest::newRow("1500") << "1500" << 29;
        QTest::newRow("-1") << "-1" << 29;
        QTest::newRow("-2") << "-2" << 28;
    }
    void februaryLists()
    {
        QFETCH(QString, year);
        QFETCH(int, days);
        CalendarWindow w;
        setBoxes(w, year, QStringLiteral("2"));
        w.onMonthChosen();
        QCOMPARE(box(w, "组合框3")->count(), days);
        QCOMPARE(w.grid().dayCount, days);
    }

    void limits_data()
    {
        QTest::addColumn<QString>("year");
        QTest::addColumn<QString>("month");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("message");
        const QString late = QStringLiteral("到顶了！超过9999年的农历计算很不准。");
        const QString early = QStringLiteral("到顶了！不得小于-4713。");
        QTest::newRow("next year") << "9999"
                                   << "5"
                                   << "下一年" << late;
        QTest::newRow("next month") << "9999"
                                    << "12"
                                    << "下一月" << late;
        QTest::newRow("previous year") << "-4713"
                                       << "5"
                                       << "上一年" << early;
        QTest::newRow("previous month") << "-4713"
                                        << "1"
                                        << "上一月" << early;
    }
    void limits()
    {
        QFETCH(QString, year);
        QFETCH(QString, month);
        QFETCH(QString, button);
        QFETCH(QString, message);
        CalendarWindow w;
        setBoxes(w, year, month);
        w.onMonthChosen();
        const QImage before = board(w)->image();
        w.findChild<QPushButton*>(button)->click();
        QCOMPARE(m_dialogs->messages(), QStringList{message});
        QCOMPARE(m_dialogs->shown().last().title, QStringLiteral("天文算法万年历"));
        QCOMPARE(board(w)->image(), before);
        QCOMPARE(text(w, "组合框1"), year);
        QCOMPARE(text(w, "日"), QStringLiteral("15"));
    }

    void stepsAcrossYearZero_data()
    {
        QTest::addColumn<QString>("year");
        QTest::addColumn<QString>("month");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("newYear");
        QTest::addColumn<QString>("newMonth");
        QTest::newRow("下一年 from -1") << "-1"
                                        << "5"
                                        << "下一年"
                                        << "1"
                                        << "5";
        QTest::newRow("上一年 from 1") << "1"
                                       << "5"
                                       << "上一年"
                                       << "-1"
                                       << "5";
        QTest::newRow("下一月 in December -1") << "-1"
                                               << "12"
                                               << "下一月"
                                               << "1"
                                               << "1";
        QTest::newRow("上一月 in January 1") << "1"
                                             << "1"
                                             << "上一月"
                                             << "-1"
                                             << "12";
    }
    void stepsAcrossYearZero()
    {
        QFETCH(QString, year);
        QFETCH(QString, month);
        QFETCH(QString, button);
        QFETCH(QString, newYear);
        QFETCH(QString, newMonth);
        CalendarWindow w;
        setBoxes(w, year, month);
        w.onMonthChosen();
        w.findChild<QPushButton*>(button)->click();
        QCOMPARE(text(w, "组合框1"), newYear);
        QCOMPARE(text(w, "组合框2"), newMonth);
        QVERIFY(m_dialogs->messages().isEmpty());
        QCOMPARE(zongpu::calendar::calendarState().monthDays[0].year, newYear.toInt());
    }

    void typedMonthsAndYears_data()
    {
        QTest::addColumn<QString>("year");
        QTest::addColumn<QString>("month");
        QTest::addColumn<QString>("shownYear");
        QTest::addColumn<QString>("shownMonth");
        QTest::addColumn<QString>("message");
        const QString late = QStringLiteral("到顶了！超过9999年的农历计算很不准。");
        const QString early = QStringLiteral("到顶了！不得小于-4713。");
        QTest::newRow("13 in -1") << "-1"
                                  << "13"
                                  << "1"
                                  << "1" << QString();
        QTest::newRow("0 in 1") << "1"
                                << "0"
                                << "-1"
                                << "12" << QString();
        QTest::newRow("10000") << "10000"
                               << "5"
                               << "9999"
                               << "5" << QString();
        QTest::newRow("-5000") << "-5000"
                               << "5"
                               << "-4713"
                               << "5" << QString();
        QTest::newRow("0 in -4713") << "-4713"
                                    << "0"
                                    << "-4713"
                                    << "1" << early;
        QTest::newRow("13 in 9999") << "9999"
                                    << "13"
                                    << "9999"
                                    << "12" << late;
    }
    void typedMonthsAndYears()
    {
        QFETCH(QString, year);
        QFETCH(QString, month);
        QFETCH(QString, shownYear);
        QFETCH(QString, shownMonth);
        QFETCH(QString, message);
        CalendarWindow w;
        setBoxes(w, year, month);
        w.onMonthEdited();
        QCOMPARE(text(w, "组合框1"), shownYear);
        QCOMPARE(text(w, "组合框2"), shownMonth);
        const auto& first = zongpu::calendar::calendarState().monthDays[0];
        QCOMPARE(first.year, shownYear.toInt());
        QCOMPARE(first.month, shownMonth.toInt());
        QCOMPARE(m_dialogs->messages(), message.isEmpty() ? QStringList() : QStringList{message});
        if (!message.isEmpty())
            QCOMPARE(m_dialogs->shown().last().title, QStringLiteral("天文算法万年历"));
    }

    void typedNumbersAreDecimal_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::newRow("hexadecimal") << "0x7D0";
        QTest::newRow("exponent") << "1e300";
        QTest::newRow("huge exponent") << "1e99999";
        QTest::newRow("infinity") << "inf";
    }
    void typedNumbersAreDecimal()
    {
        QFETCH(QString, typed);
        CalendarWindow w;
        const QImage before = board(w)->image();
        // As a year: no number, so no year, and the month stays.
        box(w, "组合框1")->setEditText(typed);
        w.onYearEdited();
        QCOMPARE(board(w)->image(), before);
        QCOMPARE(zongpu::calendar::calendarState().monthDays[0].year, 2024);
        // As a day: the day counts as 0, and the band's time stays a time.
        setBoxes(w, QStringLiteral("2024"), QStringLiteral("3"));
        box(w, "组合框3")->setEditText(typed);
        w.onDayEdited();
        w.onClockTick();
        const QString local = text(w, "本地时间");
        QVERIFY2(QRegularExpression(QStringLiteral("^本地真太阳时：\\d\\d:\\d\\d:\\d\\d$"))
                     .match(local)
                     .hasMatch(),
                 qPrintable(local));
        QCOMPARE(local, QStringLiteral("本地真太阳时：") +
                            QString::fromStdString(trueSolarTimeText(
                                universalDayNumber(2024, 3, 0, 10), bandState().placeLongitude)));
    }

    void hugeDayStaysATime()
    {
        CalendarWindow w;
        box(w, "组合框3")->setEditText(QStringLiteral("9").repeated(400));
        w.onDayEdited();
        w.onClockTick();
        QVERIFY(QRegularExpression(QStringLiteral("^本地真太阳时：\\d\\d:\\d\\d:\\d\\d$"))
                    .match(text(w, "本地时间"))
                    .hasMatch());
    }

    void typingYears()
    {
        CalendarWindow w;
        const QImage before = board(w)->image();
        box(w, "组合框1")->setEditText(QStringLiteral("0"));
        w.onYearEdited();
        QCOMPARE(text(w, "组合框1"), QString());
        QCOMPARE(board(w)->image(), before);
        box(w, "组合框1")->setEditText(QStringLiteral("-"));
        w.onYearEdited();
        QCOMPARE(board(w)->image(), before);
        QCOMPARE(zongpu::calendar::calendarState().monthDays[0].year, 2024);
        QTest::keyClicks(box(w, "组合框1")->lineEdit(), QStringLiteral("19"));
        QCOMPARE(text(w, "组合框1"), QStringLiteral("-19"));
        QCOMPARE(zongpu::calendar::calendarState().monthDays[0].year, -19);
    }

    void clicks()
    {
        CalendarWindow w;
        const QImage before = board(w)->image();
        w.onBoardClick(200, 30);
        w.onBoardClick(10, 40); // March 2024 starts on a Friday
        w.onBoardClick(450, 100);
        QCOMPARE(board(w)->image(), before);
        QCOMPARE(text(w, "组合框3"), QStringLiteral("15"));
        const QPoint p = cellPoint(w, 20);
        QTest::mouseClick(board(w), Qt::LeftButton, {}, p);
        QCOMPARE(text(w, "组合框3"), QStringLiteral("20"));
        QCOMPARE(cellFill(w, 20), kSelected);
        QCOMPARE(cellFill(w, 15), kToday);
        QCOMPARE(text(w, "日"), QStringLiteral("20"));
    }

    void festivalOnFirstDayIsRed()
    {
        CalendarWindow w;
        setBoxes(w, QStringLiteral("2024"), QStringLiteral("2"));
        w.onMonthChosen();
        // 2024-02-10 is 春节, the first day of the lunar year.
        const CellOrigin c = cellOrigin(w.grid(), 10);
        int red = 0;
        for (int x = c.x; x < c.x + w.grid().cellWidth; ++x)
            for (int y = c.y + 30; y < c.y + w.grid().cellHeight; ++y) {
                const QColor p = board(w)->pixel(x, y);
                red += p.red() > 200 && p.green() < 90 && p.blue() < 90;
            }
        QVERIFY(red > 10);
    }

    void eraJump()
    {
        CalendarWindow w;
        QComboBox* era = box(w, "组合框4");
        era->setCurrentIndex(era->findText(QStringLiteral("天顺元年")));
        w.onEraChosen();
        QCOMPARE(text(w, "组合框1"), QStringLiteral("1457"));
        QCOMPARE(text(w, "编辑框1"), QStringLiteral("1457至1464"));
        QCOMPARE(text(w, "组合框2"), QStringLiteral("3"));
        QCOMPARE(text(w, "组合框3"), QStringLiteral("15"));
        QCOMPARE(zongpu::calendar::calendarState().monthDays[0].year, 1457);
        QCOMPARE(text(w, "公历"), QStringLiteral("1457年  03月"));
        era->setCurrentIndex(0);
        w.onEraChosen();
        QCOMPARE(text(w, "组合框1"), QStringLiteral("2024"));
        QCOMPARE(text(w, "编辑框1"), QStringLiteral("2024"));
    }

    void todayButton()
    {
        CalendarWindow w;
        setBoxes(w, QStringLiteral("1990"), QStringLiteral("7"));
        w.onMonthChosen();
        w.findChild<QPushButton*>(QStringLiteral("回今天"))->click();
        QCOMPARE(text(w, "组合框1"), QStringLiteral("2024"));
        QCOMPARE(text(w, "组合框2"), QStringLiteral("3"));
        QCOMPARE(cellFill(w, 15), kToday);
    }

    void shorterMonthShowsOneOfItsDays()
    {
        setFixedClock(kMarch31);
        CalendarWindow w;
        QCOMPARE(text(w, "日"), QStringLiteral("31"));
        w.findChild<QPushButton*>(QStringLiteral("下一月"))->click();
        QCOMPARE(text(w, "公历"), QStringLiteral("2024年  04月"));
        QCOMPARE(text(w, "日"), QStringLiteral("30"));
        QCOMPARE(zongpu::calendar::calendarState().monthDays[29].month, 4);
    }

    void monthStepsWithinTheYearLeaveTheYearBox_data()
    {
        QTest::addColumn<QString>("year");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("newMonth");
        QTest::newRow("empty year, 下一月") << ""
                                            << "下一月"
                                            << "6";
        QTest::newRow("empty year, 上一月") << ""
                                            << "上一月"
                                            << "4";
        QTest::newRow("year 2024, 下一月") << "2024"
                                           << "下一月"
                                           << "6";
    }
    void monthStepsWithinTheYearLeaveTheYearBox()
    {
        QFETCH(QString, year);
        QFETCH(QString, button);
        QFETCH(QString, newMonth);
        CalendarWindow w;
        setBoxes(w, year, QStringLiteral("5"));
        w.findChild<QPushButton*>(button)->click();
        QCOMPARE(text(w, "组合框1"), year);
        QCOMPARE(text(w, "组合框2"), newMonth);
    }

    void enterInADateBoxChoosesNoItem_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("typed");
        QTest::newRow("year") << "组合框1"
                              << "2024";
        QTest::newRow("month") << "组合框2"
                               << "3";
        QTest::newRow("day") << "组合框3"
                             << "20";
    }
    void enterInADateBoxChoosesNoItem()
    {
        QFETCH(QString, name);
        QFETCH(QString, typed);
        CalendarWindow w;
        w.onBoardClick(cellPoint(w, 20).x(), cellPoint(w, 20).y());
        QComboBox* typedBox = box(w, name.toUtf8().constData());
        QSignalSpy chosen(typedBox, &QComboBox::activated);
        QLineEdit* edit = typedBox->lineEdit();
        edit->selectAll();
        QTest::keyClicks(edit, typed);
        QTest::keyClick(edit, Qt::Key_Return);
        QCOMPARE(chosen.count(), 0);
        QCOMPARE(text(w, "日"), QStringLiteral("20"));
        QCOMPARE(text(w, "组合框1"), QStringLiteral("2024"));
    }

    void listsOpenAtTheShownDate()
    {
        CalendarWindow w;
        auto shownItem = [&w, this](const char* name) {
            QComboBox* b = box(w, name);
            return b->itemText(b->currentIndex());
        };
        QCOMPARE(shownItem("组合框1"), QStringLiteral("2024"));
        QCOMPARE(shownItem("组合框2"), QStringLiteral("3"));
        QCOMPARE(shownItem("组合框3"), QStringLiteral("15"));
        w.findChild<QPushButton*>(QStringLiteral("下一月"))->click();
        QCOMPARE(shownItem("组合框2"), QStringLiteral("4"));
        // The arrow key chooses the year after the shown one.
        QTest::keyClick(box(w, "组合框1")->lineEdit(), Qt::Key_Down);
        QCOMPARE(text(w, "组合框1"), QStringLiteral("2025"));
        QCOMPARE(zongpu::calendar::calendarState().monthDays[0].year, 2025);
    }

    void programmaticWritesRaiseNoHandler()
    {
        CalendarWindow w;
        QList<QSignalSpy*> spies;
        for (const char* name : {"组合框1", "组合框2", "组合框3"}) {
            spies << new QSignalSpy(box(w, name), &QComboBox::activated);
            spies << new QSignalSpy(box(w, name)->lineEdit(), &QLineEdit::textEdited);
        }
        w.findChild<QPushButton*>(QStringLiteral("下一月"))->click();
        w.findChild<QPushButton*>(QStringLiteral("上一年"))->click();
        w.onBoardClick(cellPoint(w, 3).x(), cellPoint(w, 3).y());
        w.onEraChosen();
        for (QSignalSpy* s : spies)
            QCOMPARE(s->count(), 0);
        qDeleteAll(spies);
    }

    void bandOnOpening()
    {
        CalendarWindow w;
        QCOMPARE(text(w, "省"), QStringLiteral("北京市"));
        QCOMPARE(box(w, "省")->count(), 32);
        QCOMPARE(text(w, "市"), QStringLiteral("天安门"));
        QCOMPARE(box(w, "市")->count(), 20);
        QCOMPARE(text(w, "经纬"), QStringLiteral("经纬度：-116°23' + 39°54'"));
        QCOMPARE(text(w, "时间"), QStringLiteral("北京时间：10:00:00"));
        const double d = universalDayNumber(2024, 3, 15, 10);
        QCOMPARE(text(w, "本地时间"),
                 QStringLiteral("本地真太阳时：") +
                     QString::fromStdString(trueSolarTimeText(d, bandState().placeLongitude)));
        auto* coordinates = w.findChild<QLabel*>(QStringLiteral("经纬"));
        QCOMPARE(coordinates->palette().color(QPalette::WindowText), QColor(0, 0, 128));
        QCOMPARE(coordinates->palette().color(QPalette::Window), QColor(223, 223, 255));
    }

    void clockTicks()
    {
        CalendarWindow w;
        const QString local = text(w, "本地时间");
        setFixedClock(kMarch15 + 1);
        QTRY_COMPARE(text(w, "时间"), QStringLiteral("北京时间：10:00:01"));
        QVERIFY(text(w, "本地时间") != local);
        QCOMPARE(text(w, "本地时间").right(2).toInt(), (local.right(2).toInt() + 1) % 60);
    }

    void choosingAreasAndPlaces()
    {
        CalendarWindow w;
        QComboBox* area = box(w, "省");
        QComboBox* place = box(w, "市");
        area->setCurrentIndex(31);
        w.onProvinceChosen();
        QCOMPARE(text(w, "市"), QStringLiteral("香港"));
        QCOMPARE(place->count(), 23);
        QCOMPARE(text(w, "经纬"), QStringLiteral("经纬度：-114°10' + 22°16'"));
        // Two places of one name in one area: the second keeps its own place.
        for (int a = 0; a < 32; ++a) {
            area->setCurrentIndex(a);
            w.onProvinceChosen();
            const QStringList names = [place] {
                QStringList n;
                for (int i = 0; i < place->count(); ++i)
                    n << place->itemText(i);
                return n;
            }();
            for (int i = 1; i < names.size(); ++i) {
                const int earlier = names.indexOf(names[i]);
                if (earlier == i)
                    continue;
                place->setCurrentIndex(i);
                w.onCityChosen();
                const std::string code = areaItems(placeLists[a])[i].substr(0, 4);
                QCOMPARE(bandState().chosenPlaceCode, code);
                const PlaceCoordinates c = placeCoordinates(code);
                QCOMPARE(text(w, "经纬"), QStringLiteral("经纬度：") +
                                              QString::fromStdString(angleText(c.longitude)) +
                                              QLatin1Char(' ') +
                                              QString::fromStdString(angleText(c.latitude)));
                return;
            }
        }
        QFAIL("no area holds a name twice");
    }

    void bandUsesTheShownDate()
    {
        CalendarWindow w;
        setBoxes(w, QStringLiteral("-1"), QStringLiteral("3"));
        w.onClockTick();
        const double d = universalDayNumber(-1, 3, 15, 10);
        QCOMPARE(d, zongpu::calendar::julianDay(0, 3, 15 + 10.0 / 24) - 2451545.3333333335);
        QCOMPARE(text(w, "本地时间"),
                 QStringLiteral("本地真太阳时：") +
                     QString::fromStdString(trueSolarTimeText(d, bandState().placeLongitude)));
    }

    void eraNamesKeepTheDayPanelReadable_data()
    {
        QTest::addColumn<int>("year");
        QTest::addColumn<int>("names");
        QTest::newRow("386, seventeen names") << 386 << 17;
        QTest::newRow("2024, one name") << 2024 << 1;
        int three = 0;
        for (int y = 221; y < 1912 && three == 0; ++y)
            if (QString::fromStdString(zongpu::calendar::eraNames(y)).count(QLatin1Char(';')) == 2)
                three = y;
        QTest::newRow("three names") << three << 3;
    }
    void eraNamesKeepTheDayPanelReadable()
    {
        QFETCH(int, year);
        QFETCH(int, names);
        CalendarWindow w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        setBoxes(w, QString::number(year), QStringLiteral("3"));
        w.onYearChosen();
        auto* eras = w.findChild<QTextEdit*>(QStringLiteral("年号显示"));
        QCOMPARE(eras->toPlainText().split(QLatin1Char('\n')).size(), names);
        // No label of the day panel is covered, whatever the number of names.
        for (QLabel* label :
             w.findChild<QFrame*>(QStringLiteral("外形框5"))->findChildren<QLabel*>()) {
            const QRect shown(label->mapTo(&w, QPoint(0, 0)), label->size());
            QVERIFY2(!shown.intersects(eras->geometry()), qPrintable(label->objectName()));
        }
        QVERIFY(eras->geometry().bottom() < 61 + 361);
        // Lines as high as the font needs: the box shows at least one whole
        // line, and scrolls when the names need more room than it has.
        const int line =
            std::max(QFontMetrics(eras->font()).lineSpacing(),
                     int(std::ceil(eras->document()
                                       ->documentLayout()
                                       ->blockBoundingRect(eras->document()->firstBlock())
                                       .height())));
        QVERIFY(eras->viewport()->height() >= line);
        const bool scrolls = eras->verticalScrollBar()->maximum() > 0;
        QCOMPARE(scrolls, names * line > eras->viewport()->height());
        QCOMPARE(eras->verticalScrollBar()->isVisible(), scrolls);
    }

    void yearArrowsStepFromTheTypedYear()
    {
        CalendarWindow w;
        QLineEdit* edit = box(w, "组合框1")->lineEdit();
        edit->selectAll();
        QTest::keyClicks(edit, QStringLiteral("386"));
        QCOMPARE(zongpu::calendar::calendarState().monthDays[0].year, 386);
        QTest::keyClick(edit, Qt::Key_Down);
        QCOMPARE(text(w, "组合框1"), QStringLiteral("387"));
        QCOMPARE(zongpu::calendar::calendarState().monthDays[0].year, 387);
        QTest::keyClick(edit, Qt::Key_Up);
        QTest::keyClick(edit, Qt::Key_Up);
        QCOMPARE(text(w, "组合框1"), QStringLiteral("385"));
        QCOMPARE(zongpu::calendar::calendarState().monthDays[0].year, 385);
    }

    void marksOf1916FollowBeijingMeanTime()
    {
        CalendarWindow w;
        setBoxes(w, QStringLiteral("1916"), QStringLiteral("2"));
        box(w, "组合框3")->setEditText(QStringLiteral("3"));
        w.onMonthChosen();
        w.showDay(3);
        QCOMPARE(text(w, "节气月相"), QStringLiteral("朔 23:50:56 北京地方时"));
        QVERIFY(text(w, "标签4").contains(QStringLiteral("春节")));
        w.showDay(4);
        QCOMPARE(text(w, "节气月相"), QString());
    }
};

QTEST_MAIN(CalendarWindowTest)
#include "CalendarWindowTest.moc"
