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
};

} // namespace tables
