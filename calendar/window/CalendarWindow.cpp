#include "calendar/window/CalendarWindow.h"

#include "calendar/CalendarState.h"
#include "calendar/MonthRecords.h"
#include "calendar/window/BeijingClock.h"
#include "calendar/window/CompactComboStyle.h"
#include "calendar/window/DateBoxes.h"
#include "calendar/window/DrawingBoard.h"
#include "platform/ui/DialogService.h"
#include "platform/ui/Utf8.h"

#include <QAbstractTextDocumentLayout>
#include <QComboBox>
#include <QFontMetrics>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace calendar_window
{

using zongpu::calendar::calendarState;
using zongpu::calendar::DayInfo;

namespace
{

QColor rgb(std::uint32_t c)
{
    return QColor((c >> 16) & 0xff, (c >> 8) & 0xff, c & 0xff);
}

QString sv(std::string_view text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// The era box: its top with one name, the highest its top may go (just
// below the festival line of the day panel) and its lowest bottom (the day
// panel's inner edge).
constexpr int kEraBoxTop = 399;
constexpr int kEraBoxHighest = 387;
constexpr int kEraBoxBottom = 420;

QString twoDigits(int n)
{
    return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
}

void paint(QWidget* w, QColor background, QColor text = Qt::black)
{
    QPalette p = w->palette();
    p.setColor(QPalette::Window, background);
    p.setColor(QPalette::WindowText, text);
    w->setPalette(p);
    w->setAutoFillBackground(true);
}

void setTextColour(QWidget* w, QColor text)
{
    QPalette p = w->palette();
    p.setColor(QPalette::WindowText, text);
    w->setPalette(p);
}

QFrame* frame(QWidget* parent, const char* name, int x, int y, int w, int h)
{
    auto* f = new QFrame(parent);
    f->setObjectName(QString::fromUtf8(name));
    f->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    f->setGeometry(x, y, w, h);
    return f;
}

QLabel* label(QWidget* parent, const char* name, int x, int y, int w, int h,
              const char* caption = "", Qt::Alignment align = Qt::AlignCenter)
{
    auto* l = new QLabel(QString::fromUtf8(caption), parent);
    l->setObjectName(QString::fromUtf8(name));
    l->setGeometry(x, y, w, h);
    l->setAlignment(align);
    return l;
}

QComboBox* dateBox(QWidget* parent, const char* name, int x, int y, int w, int h)
{
    auto* box = new QComboBox(parent);
    box->setObjectName(QString::fromUtf8(name));
    box->setEditable(true);
    box->setInsertPolicy(QComboBox::NoInsert);
    box->setCompleter(nullptr);
    // Enter and focus-out would choose the item matching the typed text;
    // only a choice from the list is a choice.
    QObject::disconnect(box->lineEdit(), &QLineEdit::returnPressed, box, nullptr);
    QObject::disconnect(box->lineEdit(), &QLineEdit::editingFinished, box, nullptr);
    box->setGeometry(x, y, w, h);
    return box;
}

QLineEdit* editBox(QWidget* parent, const char* name, int x, int y, int w, int h)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(QString::fromUtf8(name));
    e->setGeometry(x, y, w, h);
    return e;
}

// The slot of a date of the shown month: the day's own slot, else the one
// the day box highlights, else the month's last day.
int slotOfDay(int day, int boxDay)
{
    const auto& state = calendarState();
    const int count = static_cast<int>(state.monthDayCount);
    for (int wanted : {day, boxDay})
        for (int n = 1; n <= count; ++n)
            if (state.monthDays[n - 1].day == wanted)
                return n;
    return count;
}

} // namespace

CalendarWindow::CalendarWindow(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("CalendarWindow"));
    setWindowTitle(sv(kWindowTitle));
    QFont::insertSubstitutions(QStringLiteral("宋体"), {QStringLiteral("Noto Sans CJK SC"),
                                                        QStringLiteral("Noto Serif CJK SC")});
    QFont::insertSubstitutions(QStringLiteral("Arial"),
                               {QStringLiteral("Liberation Sans"), QStringLiteral("DejaVu Sans")});
    QFont font(QStringLiteral("宋体"));
    font.setPixelSize(12);
    setFont(font);
    m_comboStyle = new CompactComboStyle;
    m_comboStyle->setParent(this);
    buildControls();
    buildBand();
    for (QComboBox* box : findChildren<QComboBox*>())
        box->setStyle(m_comboStyle);
    onCalendarCreated();
}

void CalendarWindow::buildControls()
{
    // The client area that the window's outer size of 678 × 458 leaves.
    setFixedSize(672, 428);
    move(50, 50);

    m_dateBand = frame(this, "外形框1", 1, 28, 670, 30);
    label(m_dateBand, "标签1", 3, 2, 32, 24, "公历");
    label(m_dateBand, "标签2", 96, 2, 12, 24, "年");
    label(m_dateBand, "标签3", 158, 2, 12, 24, "月");
    label(m_dateBand, "标签7", 216, 2, 12, 24, "日");
    label(m_dateBand, "标签5", 241, 2, 31, 24, "农历");
    m_lunarDate = editBox(m_dateBand, "编辑框_农历年", 278, 4, 179, 22);
    m_era = new QComboBox(m_dateBand);
    m_era->setObjectName(QStringLiteral("组合框4"));
    m_era->setGeometry(470, 4, 88, 22);
    m_era->addItem(sv(kCommonEra));
    for (const EraJump& e : eraJumpTable)
        m_era->addItem(sv(e.item));
    m_eraYears = editBox(m_dateBand, "编辑框1", 567, 4, 96, 22);

    m_year = dateBox(this, "组合框1", 38, 31, 54, 20);
    m_month = dateBox(this, "组合框2", 115, 31, 40, 20);
    m_day = dateBox(this, "组合框3", 177, 31, 40, 20);

    QFrame* boardFrame = frame(this, "外形框2", 1, 59, 457, 327);
    m_board = new DrawingBoard(Qt::white, QColor(182, 189, 209), boardFrame);
    m_board->setObjectName(QStringLiteral("画板1"));
    m_board->setGeometry(4, 9, 451, 312);
    m_board->onLeftButtonDown = [this](int x, int y) { onBoardClick(x, y); };

    QFrame* panel = frame(this, "外形框5", 461, 61, 210, 361);
    m_panelMonth = label(panel, "公历", 1, 9, 208, 25);
    m_panelDay = label(panel, "日", 50, 39, 110, 84);
    QFont big(QStringLiteral("Arial"));
    big.setPixelSize(96);
    big.setBold(true);
    m_panelDay->setFont(big);
    m_weekday = label(panel, "星期", 1, 138, 208, 15);
    m_lunar = label(panel, "农历", 1, 160, 208, 15);
    m_stemBranch = label(panel, "干支纪年", 1, 181, 208, 15);
    m_islamic = label(panel, "回历", 1, 202, 208, 15);
    m_julianDay = label(panel, "JD", 1, 225, 208, 15);
    m_termPhase = label(panel, "节气月相", 1, 251, 208, 15);
    m_officer = label(panel, "节气月相1", 1, 278, 208, 15);
    m_festivals = label(panel, "标签4", 5, 304, 201, 21);

    QFrame* buttons = frame(this, "外形框3", 1, 392, 457, 29);
    struct Button {
        const char* name;
        int left;
        void (CalendarWindow::*handler)();
    };
    for (const Button& b : {Button{"上一年", 18, &CalendarWindow::onPrevYear},
                            Button{"上一月", 103, &CalendarWindow::onPrevMonth},
                            Button{"回今天", 188, &CalendarWindow::onToday},
                            Button{"下一月", 273, &CalendarWindow::onNextMonth},
                            Button{"下一年", 360, &CalendarWindow::onNextYear}}) {
        auto* button = new QPushButton(QString::fromUtf8(b.name), buttons);
        button->setObjectName(QString::fromUtf8(b.name));
        button->setGeometry(b.left, 4, 71, 23);
        button->setAutoDefault(false);
        connect(button, &QPushButton::clicked, this, [this, h = b.handler] { (this->*h)(); });
    }

    m_eraNames = new QTextEdit(this);
    m_eraNames->setObjectName(QStringLiteral("年号显示"));
    m_eraNames->setGeometry(466, 399, 200, 12);
    m_eraNames->setFrameStyle(QFrame::NoFrame);
    m_eraNames->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_eraNames->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_eraNames->document()->setDocumentMargin(0);
    m_eraNames->setLineWrapMode(QTextEdit::NoWrap);

    connect(m_year, &QComboBox::activated, this, [this] { onYearChosen(); });
    connect(m_year->lineEdit(), &QLineEdit::textEdited, this, [this] { onYearEdited(); });
    connect(m_month, &QComboBox::activated, this, [this] { onMonthChosen(); });
    connect(m_month->lineEdit(), &QLineEdit::textEdited, this, [this] { onMonthEdited(); });
    connect(m_day, &QComboBox::activated, this, [this] { onDayChosen(); });
    connect(m_day->lineEdit(), &QLineEdit::textEdited, this, [this] { onDayEdited(); });
    connect(m_era, &QComboBox::activated, this, [this] { onEraChosen(); });
}

void CalendarWindow::onCalendarCreated()
{
    // The name tables are constants of the calendar; nothing to load.
    onClockTick();
    const ClockTime today = beijingNow();
    QStringList years;
    for (int y : yearItems())
        years << QString::number(y);
    QStringList months;
    for (int m = 1; m <= 12; ++m)
        months << QString::number(m);
    {
        const QSignalBlocker b1(m_year);
        const QSignalBlocker b2(m_month);
        m_year->addItems(years);
        m_month->addItems(months);
    }
    setBoxText(m_year, QString::number(today.year));
    setBoxText(m_month, QString::number(today.month));
    setBoxText(m_day, QString::number(today.day));
    fillDayList();
    const QColor band(170, 160, 235);
    paint(m_dateBand, band);
    for (const char* name : {"标签1", "标签2", "标签3", "标签4", "标签5", "标签7"})
        paint(findChild<QLabel*>(QString::fromUtf8(name)), band);
    {
        const QSignalBlocker b(m_era);
        m_era->setCurrentIndex(0);
    }
    m_eraYears->setText(QString::number(today.year));
    drawMonth();
    loadPlaces();
    showDay(today.day);
}

void CalendarWindow::setBoxText(QComboBox* box, const QString& text)
{
    const QSignalBlocker blocker(box);
    // The list opens at the written value, and the arrow keys step from it.
    const int item = box->findText(text);
    if (item >= 0)
        box->setCurrentIndex(item);
    box->setEditText(text);
}

int CalendarWindow::boxNumber(QComboBox* box) const
{
    return dateBoxNumber(ui::ss(box->currentText()));
}

void CalendarWindow::fillDayList()
{
    const QString kept = m_day->currentText();
    QStringList items;
    for (int d : dayListItems(ui::ss(m_year->currentText()), ui::ss(m_month->currentText())))
        items << QString::number(d);
    {
        const QSignalBlocker blocker(m_day);
        m_day->clear();
        m_day->addItems(items);
    }
    setBoxText(m_day, kept);
}

void CalendarWindow::drawMonth()
{
    const int typedYear = boxNumber(m_year);
    if (typedYear == 0)
        return; // no year 0: the board keeps the last month
    const ShownMonth shown = shownMonth(typedYear, boxNumber(m_month));
    if (shown.yearCorrected)
        setBoxText(m_year, QString::number(shown.year));
    if (shown.monthCorrected)
        setBoxText(m_month, QString::number(shown.month));
    if (!shown.message.empty())
        ui::dialogs().messageBox(sv(shown.message), ui::Ok, sv(kWindowTitle));
    zongpu::calendar::computeMonth(shown.year, shown.month);
    const auto& state = calendarState();

    m_board->clear();
    const int w = m_board->width();
    const int h = m_board->height();
    m_board->fillRectangle(0, 0, w, kBandHeight, QColor(236, 233, 216));
    m_board->drawLine(0, kBandHeight, w, kBandHeight);
    m_grid = monthGrid(w, h, state.monthFirstWeekday, static_cast<int>(state.monthDayCount));
    for (int k = 1; k <= 7; ++k)
        m_board->drawLine(k * m_grid.cellWidth, 0, k * m_grid.cellWidth, h);
    for (int k = 1; k <= 6; ++k)
        m_board->drawLine(0, k * m_grid.cellHeight + kBandHeight, w,
                          k * m_grid.cellHeight + kBandHeight);
    QFont heading(QStringLiteral("Arial"));
    heading.setPointSize(9);
    heading.setBold(true);
    for (int k = 1; k <= 7; ++k) {
        const QColor colour = rgb(k == 1 ? kRed : k == 7 ? kGreen : kBlack);
        m_board->drawText((k - 1) * m_grid.cellWidth + 11, 6, ui::qs(weekdayHeader(k)), colour,
                          heading);
    }
    for (int n = 1; n <= m_grid.dayCount; ++n)
        drawDay(n);
}

void CalendarWindow::drawDay(int n)
{
    const DayInfo& d = calendarState().monthDays[n - 1];
    const CellOrigin cell = cellOrigin(m_grid, n);
    const QColor selected(238, 255, 255);
    const QColor todayColour(255, 204, 204);
    if (d.day == boxNumber(m_day))
        m_board->fillRectangle(cell.x + 1, cell.y + 1, cell.x + m_grid.cellWidth,
                               cell.y + m_grid.cellHeight, selected);
    const ClockTime today = beijingNow();
    if (today.year == d.year && today.month == d.month && today.day == d.day)
        m_board->fillRectangle(cell.x + 1, cell.y + 1, cell.x + m_grid.cellWidth,
                               cell.y + m_grid.cellHeight, todayColour);
    QFont number(QStringLiteral("Arial"));
    number.setPointSize(18);
    number.setBold(true);
    m_board->drawText(cell.x + dayNumberLeft(d.day), cell.y + 1, QString::number(d.day),
                      rgb(weekdayColour(d.weekday)), number);

    QFont song(QStringLiteral("宋体"));
    song.setPointSize(9);
    song.setBold(true);
    const LunarLine line = lunarLine(d);
    const int x = cell.x + line.left;
    const int y = cell.y + kBandHeight;
    m_board->drawText(x, y, ui::qs(line.line), rgb(line.labelColour), song);
    m_board->drawText(x, y, ui::qs(line.prefix), rgb(line.phaseColour), song);
    if (line.hasTerm) {
        m_board->drawText(x, y, ui::qs(line.prefix), rgb(kTermGreen), song);
        if (!line.phaseSymbol.empty())
            m_board->drawText(x, y, ui::qs(line.phaseSymbol + " "), rgb(line.phaseColour), song);
    }
}

void CalendarWindow::showDay(int day)
{
    const auto& state = calendarState();
    if (state.monthDayCount < 1)
        return;
    const DayInfo& d = state.monthDays[slotOfDay(day, boxNumber(m_day)) - 1];
    const std::string size = d.lunarMonthLength == 30 ? "大" : "小";
    const std::string cycle = zongpu::calendar::yearCycleText(d.year);
    m_weekday->setText(
        ui::qs(d.yearStemBranchByNewYear + "年 " + d.weekdayName + " " + d.constellation));
    setWindowTitle(ui::qs(cycle + d.leapMark + d.lunarMonthName + "月 " + d.lunarDayName + "日 " +
                          d.weekdayName + " " + d.constellation));
    m_panelMonth->setText(QString::number(d.year) + QStringLiteral("年  ") + twoDigits(d.month) +
                          QStringLiteral("月"));
    setTextColour(m_panelDay, rgb(weekdayColour(d.weekday)));
    m_panelDay->setText(twoDigits(d.day));
    m_lunar->setText(ui::qs(std::to_string(d.lunarYearNumber) + "年 " + d.leapMark +
                            d.lunarMonthName + "月" + size + " " + d.lunarDayName + "日"));
    m_stemBranch->setText(ui::qs(d.yearStemBranchBySpringStart + "年 " + d.monthStemBranch + "月 " +
                                 d.dayStemBranch + "日"));
    m_lunarDate->setText(
        ui::qs(cycle + d.leapMark + d.lunarMonthName + "月 " + d.lunarDayName + "日 "));
    m_islamic->setText(QStringLiteral("回历[%1年%2月%3日]")
                           .arg(d.islamicYear)
                           .arg(d.islamicMonth)
                           .arg(d.islamicDay));
    m_julianDay->setText(QStringLiteral(" JD %1(%2)")
                             .arg(static_cast<long long>(d.dayNumber) + 2451545)
                             .arg(d.dayNumber));
    const QString monthBranch = ui::qs(d.monthStemBranch).mid(1, 1);
    const QString dayBranch = ui::qs(d.dayStemBranch).mid(1, 1);
    m_officer->setText(
        ui::qs(zongpu::calendar::dayOfficer(ui::ss(monthBranch), ui::ss(dayBranch))) + monthBranch);
    std::string term =
        d.termName.empty() ? d.tableTermName : "定" + d.termName + " " + d.termTime + " ";
    if (!d.phaseName.empty())
        term += d.phaseName + " " + d.phaseTime;
    if (!d.instantTimeName.empty())
        term += (term.back() == ' ' ? "" : " ") + d.instantTimeName;
    m_termPhase->setText(ui::qs(term));
    const std::string festivals = d.festivalA + d.festivalB + d.festivalC;
    m_festivals->setText(ui::qs("节日：" + (festivals.empty() ? "无节日信息" : festivals)));

    const QString eras = ui::qs(zongpu::calendar::eraNames(d.year));
    const QStringList names = eras.split(QLatin1Char(';'));
    // One line per name, as high as the font needs. The box grows upwards
    // from the bottom of the day panel only into the space below the
    // festival line, and scrolls when the names need more.
    m_eraNames->setPlainText(names.join(QLatin1Char('\n')));
    QTextDocument* text = m_eraNames->document();
    const qreal firstLine = text->documentLayout()->blockBoundingRect(text->firstBlock()).height();
    const int line = std::max(QFontMetrics(m_eraNames->font()).lineSpacing(),
                              static_cast<int>(std::ceil(firstLine)));
    const int shownLines =
        std::clamp((kEraBoxBottom - kEraBoxHighest) / line, 1, static_cast<int>(names.size()));
    const int height = std::min(shownLines * line, kEraBoxBottom - kEraBoxHighest);
    const int top = names.size() < 2 ? kEraBoxTop : kEraBoxBottom - height;
    m_eraNames->setGeometry(466, top, 200, height);
    m_eraNames->setVerticalScrollBarPolicy(names.size() > shownLines ? Qt::ScrollBarAlwaysOn
                                                                     : Qt::ScrollBarAlwaysOff);
}

void CalendarWindow::showTodaysDay()
{
    showDay(beijingNow().day);
}

void CalendarWindow::stepYear(bool next)
{
    const DateStep step = calendar_window::stepYear(boxNumber(m_year), boxNumber(m_month), next);
    if (!step.changed) {
        ui::dialogs().messageBox(sv(step.message), ui::Ok, sv(kWindowTitle));
        return;
    }
    setBoxText(m_year, QString::number(step.year));
    fillDayList();
    drawMonth();
}

void CalendarWindow::stepMonth(bool next)
{
    const DateStep step = calendar_window::stepMonth(boxNumber(m_year), boxNumber(m_month), next);
    if (!step.changed) {
        ui::dialogs().messageBox(sv(step.message), ui::Ok, sv(kWindowTitle));
        return;
    }
    if (step.year != boxNumber(m_year))
        setBoxText(m_year, QString::number(step.year));
    setBoxText(m_month, QString::number(step.month));
    fillDayList();
    drawMonth();
}

void CalendarWindow::onNextYear()
{
    stepYear(true);
    showTodaysDay();
}

void CalendarWindow::onPrevYear()
{
    stepYear(false);
    showTodaysDay();
}

void CalendarWindow::onNextMonth()
{
    stepMonth(true);
    showTodaysDay();
}

void CalendarWindow::onPrevMonth()
{
    stepMonth(false);
    showTodaysDay();
}

void CalendarWindow::onToday()
{
    const ClockTime today = beijingNow();
    if (m_year->currentText() == QString::number(today.year) &&
        m_month->currentText() == QString::number(today.month) &&
        m_day->currentText() == QString::number(today.day))
        return;
    setBoxText(m_year, QString::number(today.year));
    setBoxText(m_month, QString::number(today.month));
    setBoxText(m_day, QString::number(today.day));
    fillDayList();
    drawMonth();
    showDay(today.day);
}

void CalendarWindow::onBoardClick(int x, int y)
{
    const int n = dayAt(m_grid, x, y);
    if (n == 0)
        return;
    const int day = calendarState().monthDays[n - 1].day;
    setBoxText(m_day, QString::number(day));
    drawMonth();
    showDay(day);
}

void CalendarWindow::onYearChosen()
{
    fillDayList();
    drawMonth();
    showTodaysDay();
}

void CalendarWindow::followTypedText(QComboBox* box)
{
    // The arrow keys step from the list item of the typed text.
    const QString text = box->currentText();
    const int item = box->findText(text);
    if (item < 0 || item == box->currentIndex())
        return;
    const QSignalBlocker blocker(box);
    const int cursor = box->lineEdit()->cursorPosition();
    box->setCurrentIndex(item);
    box->setEditText(text);
    box->lineEdit()->setCursorPosition(cursor);
}

void CalendarWindow::onYearEdited()
{
    followTypedText(m_year);
    if (m_year->currentText() == QStringLiteral("0")) {
        setBoxText(m_year, QString());
        return;
    }
    if (boxNumber(m_year) == 0)
        return; // an empty or partial year while typing
    fillDayList();
    drawMonth();
}

void CalendarWindow::onMonthChosen()
{
    fillDayList();
    drawMonth();
}

void CalendarWindow::onMonthEdited()
{
    followTypedText(m_month);
    fillDayList();
    drawMonth();
}

void CalendarWindow::onDayChosen()
{
    drawMonth();
}

void CalendarWindow::onDayEdited()
{
    followTypedText(m_day);
    drawMonth();
}

void CalendarWindow::onEraChosen()
{
    const ClockTime today = beijingNow();
    const std::string chosen = ui::ss(m_era->currentText());
    if (chosen == kCommonEra) {
        setBoxText(m_year, QString::number(today.year));
        m_eraYears->setText(QString::number(today.year));
    }
    for (const EraJump& e : eraJumpTable)
        if (chosen == e.item) {
            setBoxText(m_year, QString::number(e.year));
            m_eraYears->setText(sv(e.text));
        }
    setBoxText(m_month, QString::number(today.month));
    setBoxText(m_day, QString::number(today.day));
    onYearChosen();
}

} // namespace calendar_window
