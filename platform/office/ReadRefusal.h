#pragma once

#include "platform/office/Workbook.h"

#include <memory>
#include <new>
#include <string>
#include <utility>

namespace office
{

// A reason to refuse a file (in Chinese); thrown inside a reader, caught at
// its top by readRefusing.
struct Refusal {
    std::string why;
};

[[noreturn]] inline void refuse(std::string why)
{
    throw Refusal{std::move(why)};
}

// A reason to refuse one sheet (a cell that cannot be read as the sheet
// shows it), not the file: the reader records it for that sheet, drops the
// sheet's cells and goes on with the next sheet.
struct SheetRefusal {
    std::string why;
};

[[noreturn]] inline void refuseSheet(std::string why)
{
    throw SheetRefusal{std::move(why)};
}

// Runs a reader that refuses by throwing: its workbook, or nullptr with the
// reason in `error`.
template <typename Read> std::unique_ptr<Workbook> readRefusing(Read&& read, std::string* error)
{
    try {
        return read();
    } catch (const Refusal& refusal) {
        if (error)
            *error = refusal.why;
    } catch (const std::bad_alloc&) {
        if (error)
            *error = "内存不足";
    }
    return nullptr;
}

} // namespace office
