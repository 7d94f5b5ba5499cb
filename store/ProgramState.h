#pragma once

#include <string>
#include <vector>

namespace store
{

// Text mode of display and output.
enum TextMode { Simplified = 3, Traditional = 4 };

// memberDialogMode: what the member dialog does when it opens (0 = not set).
enum MemberDialogMode { InsertSibling = 1, InsertChild = 2, ModifyMember = 3 };

// The state the windows of the main program share while it runs: the open
// genealogy, the main window's selection, the text mode and the output font.
// Texts are UTF-8; everything starts empty or zero.
struct ProgramState {
    int textMode = 0;
    std::string genealogyId;
    bool mainConnectionOpen = false;

    // Main window selection.
    std::string currentVolume;     // table name of the selected volume
    std::string currentVolumeBh;   // its number, in decimal
    std::string currentVolumeType; // "世系" or "传记"
    std::string selectedBh;        // number of the selected row; empty = none
    std::string selectedName;      // name of that row as the tree shows it
    std::string selectedFbh;
    std::string selectedXc;
    std::string selectedZf;
    std::string biographySnapshot;
    int insertAfterPosition = 0; // directory position read by the last 插入目录

    std::string outputFont;
    int memberDialogMode = 0; // MemberDialogMode
    int importSheetNumber = 0;

    // Type choices offered by the volume type window.
    std::vector<std::string> volumeTypeChoices;
};

// The one program-wide state.
ProgramState& programState();

// The selected row's number (selectedBh); 0 when none is selected.
int selectedRowNumber();

// Back to the start values (used at start and by tests).
void resetProgramState();

} // namespace store
