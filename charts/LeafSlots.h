#pragma once

#include <array>
#include <vector>

namespace charts
{

// Page state of the placing of a directory's members across a chart page.
// Slots count in the direction in which siblings spread.
struct LeafSlotState {
    static constexpr int kLevels = 5;

    explicit LeafSlotState(int startCounter = 0, int pitch = 4);

    // Starts a page: the counter goes back to its start, level 1 is opened.
    void startPage();
    // The children of a new parent are opened at this level (1 .. 5).
    void openLevel(int level);

    int startCounter;
    int pitch;
    int slotCounter;                                      // slot of the last leaf placed
    std::array<std::vector<int>, kLevels + 2> levelSlots; // index = level; under the current parent
    std::array<int, kLevels + 2> lastSlot{};              // index = level
};

// Where a member goes, and the bar over its children when it has several.
struct LeafSlot {
    int slot = 0;
    bool bar = false;
    int firstChild = 0; // slots of the first and last child (bar only)
    int lastChild = 0;
};

// Places a member of `level` at its leaving visit, after its children: a
// member without children (childCount <= 0) takes the next leaf slot, one
// pitch on from the last; a parent of one child its child's slot; a parent
// of several the truncated mean of its first and last child's slots.
LeafSlot placeLeafSlots(LeafSlotState& state, int level, int childCount);

} // namespace charts
