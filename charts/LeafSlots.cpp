#include "charts/LeafSlots.h"

namespace charts
{

LeafSlotState::LeafSlotState(int start, int step)
    : startCounter(start), pitch(step), slotCounter(start)
{
}

void LeafSlotState::startPage()
{
    slotCounter = startCounter;
    for (auto& list : levelSlots)
        list.clear();
    lastSlot.fill(0);
}

void LeafSlotState::openLevel(int level)
{
    if (level >= 1 && level <= kLevels + 1)
        levelSlots[level].clear();
}

LeafSlot placeLeafSlots(LeafSlotState& state, int level, int childCount)
{
    LeafSlot out;
    const int below = level + 1;
    if (childCount <= 0 || level >= LeafSlotState::kLevels || state.levelSlots[below].empty()) {
        state.slotCounter += state.pitch;
        out.slot = state.slotCounter;
    } else if (childCount == 1) {
        out.slot = state.lastSlot[below];
    } else {
        out.firstChild = state.levelSlots[below].front();
        out.lastChild = state.levelSlots[below].back();
        out.slot = (out.firstChild + out.lastChild) / 2;
        out.bar = true;
    }
    state.levelSlots[level].push_back(out.slot);
    state.lastSlot[level] = out.slot;
    return out;
}

} // namespace charts
