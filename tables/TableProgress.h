#pragma once

#include <string>

namespace tables
{

// Where an output shows its progress: the window's status caption and
// progress bar. The default shows nothing.
class TableProgress
{
  public:
    virtual ~TableProgress() = default;
    virtual void setCaption(const std::string&) {}
    virtual void setMaximum(int) {}
    virtual void setValue(int) {}
    virtual void advance() {}
    // The run is `parts` equal parts and part `part` (from 0) begins: the
    // maximum and values that follow measure that part only, so that the bar
    // goes once from start to end over the whole run.
    virtual void beginPart(int /*part*/, int /*parts*/) {}
};

} // namespace tables
