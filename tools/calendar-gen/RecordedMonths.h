#pragma once

#include "DilaData.h"

#include <string>
#include <vector>

// One month of the records: first day, number (1 for 正 … 12) and leap flag.
struct RecordedMonth {
    long firstJd = 0;
    int number = 0;
    bool leap = false;
    std::string dynasty;
};

// The standard months of the ruling dynasty, one per first day, in order. A
// month that an era change splits keeps the label of its first row.
std::vector<RecordedMonth> recordedMonths(const std::vector<DilaMonth>& months,
                                          const std::vector<DilaEra>& eras);

// The dynasty whose calendar counts on Julian day jd (from 619).
std::string mainLine(long jd);

// Whether the calendar's month that begins on firstJd has the recorded first
// day, number and leap flag.
bool agreesWithCalendar(const RecordedMonth& m);

// Changes corrections until the calendar's months begin, are numbered and
// are leap months as recorded, where a correction of one day can carry the
// record: new moons from 619, solar terms from 1645 (before, mean terms
// decide). Prints every change and every month it cannot mend.
void fitRecordedMonths(std::string& terms, std::string& newMoons,
                       const std::vector<RecordedMonth>& records);

// Prints, per dynasty, how many recorded months agree with the calendar in
// first day, number and leap flag, and what kinds of difference remain.
void printAgreement(const std::vector<RecordedMonth>& records);
