#pragma once

#include "calendar/window/MonthGrid.h"

#include <QDialog>

class DrawingBoard;
class QComboBox;
class QStyle;
class QFrame;
class QLabel;
class QLineEdit;
class QTextEdit;
class QTimer;

namespace calendar_window
{

// The perpetual calendar: one Gregorian month on a drawing board, the day
// panel of one day, navigation by year, month, day and era, and the band
// with the place lists, the Beijing clock and the local true solar time.
// Its state is the texts of the date boxes; handlers read them back.
class CalendarWindow : public QDialog
{
    Q_OBJECT
  public:
    explicit CalendarWindow(QWidget* parent = nullptr);

    // Handlers, as the controls' events call them.
    void onNextYear();
    void onPrevYear();
    void onNextMonth();
    void onPrevMonth();
    void onToday();
    void onBoardClick(int x, int y);
    void onYearChosen();
    void onYearEdited();
    void onMonthChosen();
    void onMonthEdited();
    void onDayChosen();
    void onDayEdited();
    void onEraChosen();
    void onClockTick();
    void onProvinceChosen();
    void onCityChosen();

    void drawMonth();
    void showDay(int day);
    void fillDayList();

    const MonthGrid& grid() const { return m_grid; }

  private:
    void buildControls();
    void buildBand();
    void onCalendarCreated();
    void stepYear(bool next);
    void stepMonth(bool next);
    void showTodaysDay();
    void setBoxText(QComboBox* box, const QString& text);
    void followTypedText(QComboBox* box);
    int boxNumber(QComboBox* box) const;
    void drawDay(int n);
    void loadPlaces();
    void choosePlace();
    void showTrueSolarTime();

    QFrame* m_dateBand = nullptr;
    QComboBox* m_year = nullptr;
    QComboBox* m_month = nullptr;
    QComboBox* m_day = nullptr;
    QComboBox* m_era = nullptr;
    QLineEdit* m_lunarDate = nullptr;
    QLineEdit* m_eraYears = nullptr;
    DrawingBoard* m_board = nullptr;
    QLabel* m_panelMonth = nullptr;
    QLabel* m_panelDay = nullptr;
    QLabel* m_weekday = nullptr;
    QLabel* m_lunar = nullptr;
    QLabel* m_stemBranch = nullptr;
    QLabel* m_islamic = nullptr;
    QLabel* m_julianDay = nullptr;
    QLabel* m_termPhase = nullptr;
    QLabel* m_officer = nullptr;
    QLabel* m_festivals = nullptr;
    QTextEdit* m_eraNames = nullptr;
    QTimer* m_clock = nullptr;
    QComboBox* m_province = nullptr;
    QComboBox* m_city = nullptr;
    QLabel* m_coordinates = nullptr;
    QLabel* m_time = nullptr;
    QLabel* m_localTime = nullptr;
    QStyle* m_comboStyle = nullptr;
    MonthGrid m_grid;
};

} // namespace calendar_window
