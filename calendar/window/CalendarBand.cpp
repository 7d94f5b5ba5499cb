#include "calendar/window/BeijingClock.h"
#include "calendar/window/CalendarWindow.h"

#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QTimer>

namespace calendar_window
{

void CalendarWindow::buildBand()
{
    auto* band = new QFrame(this);
    band->setObjectName(QStringLiteral("外形框4"));
    band->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    band->setGeometry(1, 1, 670, 25);
    m_time = new QLabel(band);
    m_time->setObjectName(QStringLiteral("时间"));
    m_time->setGeometry(406, 2, 108, 21);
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
}

void CalendarWindow::loadPlaces() {}
void CalendarWindow::onProvinceChosen() {}
void CalendarWindow::onCityChosen() {}
void CalendarWindow::choosePlace() {}
void CalendarWindow::showTrueSolarTime() {}

} // namespace calendar_window
