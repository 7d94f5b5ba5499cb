#include "store/ProgramState.h"

#include <cstdlib>

namespace store {

ProgramState& programState()
{
    static ProgramState state;
    return state;
}

int selectedRowNumber()
{
    return std::atoi(programState().selectedBh.c_str());
}

void resetProgramState()
{
    programState() = ProgramState{};
}

} // namespace store
