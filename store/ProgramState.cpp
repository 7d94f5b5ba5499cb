#include "store/ProgramState.h"

namespace store {

ProgramState& programState()
{
    static ProgramState state;
    return state;
}

void resetProgramState()
{
    programState() = ProgramState{};
}

} // namespace store
