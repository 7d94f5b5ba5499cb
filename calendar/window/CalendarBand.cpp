#include "calendar/window/BeijingClock.h"
#include "calendar/window/CalendarWindow.h"
#include "calendar/window/DateBoxes.h"
#include "calendar/window/Places.h"
#include "calendar/window/TrueSolarTime.h"
#include "platform/ui/Utf8.h"

#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QSignalBlocker>
#include <QTimer>

// The band at the top of the calendar window: place lists, coordinates,
// Beijing clock and the local true solar time of the chosen place.
namespace calendar_window
{

namespace
{

QLabel* bandLabel(QWidget* band, const char* name, int x, int y, int w, int h, bool coloured)
{
    auto* l = new QLabel(band);
    l->setObjectName(QString::fromUtf8(name));
    l->setGeometry(x, y, w, h);
    l->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    if (coloured) {
        QPalette p = l->palette();
        p.setColor(QPalette::Window, QColor(223, 223, 255));
        p.setColor(QPalette::WindowText, QColor(0, 0, 128));
        l->setPalette(p);
        l->setAutoFillBackground(true);
    }
    return l;
}

QComboBox* listBox(QWidget* band, const char* name, int x, int y, int w, int h)
{
    auto* box = new QComboBox(band);
    box->setObjectName(QString::fromUtf8(name));
    box->setGeometry(x, y, w, h);
    return box;
}

} // namespace

void CalendarWindow::buildBand()
{
    auto* band = new QFrame(this);
    band->setObjectName(QStringLiteral("外形框4"));
    band->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    band->setGeometry(1, 1, 670, 25);
    bandLabel(band, "标签6", 2, 3, 69, 21, false)->setText(QStringLiteral("经纬度查询"));
    m_province = listBox(band, "省", 70, 3, 83, 20);
    m_city = listBox(band, "市", 157, 3, 83, 20);
    m_coordinates = bandLabel(band, "经纬", 243, 2, 150, 21, true);
    m_time = bandLabel(band, "时间", 406, 2, 108, 21, true);
    m_localTime = bandLabel(band, "本地时间", 530, 2, 132, 21, true);
    connect(m_province, &QComboBox::activated, this, [this] { onProvinceChosen(); });
    connect(m_city, &QComboBox::activated, this, [this] { onCityChosen(); });

    m_clock = new QTimer(this);
    m_clock->setObjectName(QStringLiteral("时钟1"));
    m_clock->setInterval(1000);
    connect(m_clock, &QTimer::timeout, this, [this] { onClockTick(); });
    m_clock->start();
}

void CalendarWindow::onClockTick()
{
    const ClockTime now = beijingNow();
    m_time->setText(QStringLiteral("北京时间：%1:%2:%3")
                        .arg(now.hour, 2, 10, QLatin1Char('0'))
                        .arg(now.minute, 2, 10, QLatin1Char('0'))
                        .arg(now.second, 2, 10, QLatin1Char('0')));
    showTrueSolarTime();
}

void CalendarWindow::showTrueSolarTime()
{
    const double hours = parseClockText(ui::ss(m_time->text().mid(5)));
    const double d = universalDayNumber(dateBoxNumber(ui::ss(m_year->currentText())),
                                        dateBoxNumber(ui::ss(m_month->currentText())),
                                        dateBoxReal(ui::ss(m_day->currentText())), hours);
    m_localTime->setText(QStringLiteral("本地真太阳时：") +
                         ui::qs(trueSolarTimeText(d, bandState().placeLongitude)));
}

void CalendarWindow::loadPlaces()
{
    const QSignalBlocker blocker(m_province);
    m_province->clear();
    for (std::string_view area : areaNames)
        m_province->addItem(QString::fromUtf8(area.data(), qsizetype(area.size())));
    m_province->setCurrentIndex(0);
    onProvinceChosen();
}

void CalendarWindow::onProvinceChosen()
{
    BandState& band = bandState();
    band.areaPlaces = areaItems(placeLists[std::size_t(std::max(m_province->currentIndex(), 0))]);
    {
        const QSignalBlocker blocker(m_city);
        m_city->clear();
        for (const std::string& item : band.areaPlaces)
            m_city->addItem(ui::qs(placeName(item)));
        m_city->setCurrentIndex(0);
    }
    choosePlace();
}

void CalendarWindow::onCityChosen()
{
    bandState().areaPlaces =
        areaItems(placeLists[std::size_t(std::max(m_province->currentIndex(), 0))]);
    choosePlace();
}

void CalendarWindow::choosePlace()
{
    BandState& band = bandState();
    const int i = m_city->currentIndex();
    if (i < 0 || std::size_t(i) >= band.areaPlaces.size())
        return;
    band.chosenPlaceCode = band.areaPlaces[std::size_t(i)].substr(0, 4);
    const PlaceCoordinates c = placeCoordinates(band.chosenPlaceCode);
    band.placeLongitude = c.longitude;
    band.placeLatitude = c.latitude;
    showTrueSolarTime();
    m_coordinates->setText(QStringLiteral("经纬度：") + ui::qs(angleText(c.longitude)) +
                           QLatin1Char(' ') + ui::qs(angleText(c.latitude)));
}

} // namespace calendar_window
