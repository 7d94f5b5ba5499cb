#pragma once

// The bare writer of any output. A run of the program's writer is recorded
// call by call as it goes into libxlsxwriter (workbook mode, worksheets,
// formats, rows, cells, merged areas, pictures, page set-up), and a run of
// its own plays the record back straight through libxlsxwriter. The record
// is read and decoded before the clock starts, so that the timed part is the
// library's work alone, and the memory the loaded record holds is taken off
// the run's peak. The bare run thus writes exactly the workbook the program
// writes, in the same mode; comparing the two runs measures what our layers
// cost over the library.
//
// An executable using it links bench/SheetDump.cpp with the library's entry
// points wrapped (zongpu_bench_sheet_dump in bench/CMakeLists.txt).

#include <cstddef>
#include <memory>
#include <string>

namespace bench
{

// What a recorded workbook holds.
struct RecordedWorkbook {
    bool constantMemory = false;
    std::size_t worksheets = 0;
    std::size_t cells = 0; // strings and blanks
    std::size_t merges = 0;
    std::size_t pictures = 0;
    std::size_t formats = 0;
};

// From now on every libxlsxwriter call of this process is recorded into
// `path` (until stopRecording). False when the file cannot be made.
bool startRecording(const std::string& path);
// Ends the record; false when it could not be written whole.
bool stopRecording();

// A record read into memory with every call's arguments decoded.
struct LoadedRecording;
// Null when the record cannot be read or is not whole.
std::unique_ptr<LoadedRecording> loadRecording(const std::string& recordPath);
const RecordedWorkbook& recordedBook(const LoadedRecording& recording);
// Writes the loaded workbook as `xlsxPath` through libxlsxwriter alone;
// false when the library fails.
bool playRecording(const LoadedRecording& recording, const std::string& xlsxPath);

// Both: loads the record at `recordPath` and writes it as `xlsxPath`.
bool replayRecording(const std::string& recordPath, const std::string& xlsxPath,
                     RecordedWorkbook* counts);

// Saves the session's workbook at `xlsxPath`; with a record path, the
// save's calls are recorded there (such a run is not timed).
bool saveSessionRecorded(const std::string& xlsxPath, const char* recordPath);

// A bench's bare run: loads the record at `recordPath`, then plays it back
// into a temporary workbook, again and again until the plays have taken
// `minSeconds` of processor time (at least once) or, with `exactPlays`, that
// many times, and prints "<processor s>
// <wall s> <cells> <merges> <pictures> <worksheets> <constant memory>
// <peak KiB> <plays>": the times of one play, and the peak of the first
// without the loaded record. The exit code of the run.
int runBareReplay(const std::string& recordPath, double minSeconds = 0, int exactPlays = 0);

struct BareRun {
    double seconds = 0; // processor, one play
    double wall = 0;
    RecordedWorkbook book;
    long peakKb = 0; // the library's, with the process's own
    int runs = 0;
};
// That line read back; false when it is not one.
bool readBareRun(const std::string& output, BareRun* run);

// What the bare run wrote, in words.
std::string describeBareRun(const RecordedWorkbook& book);

} // namespace bench
