#pragma once

#include <optional>
#include <string>

namespace editor
{

// Which of the selection-dependent commands of the main window are enabled,
// and the captions of toolbar buttons 6 and 7. A field left empty keeps the
// state it had.
struct CommandStates {
    std::optional<bool> menuInsertSibling; // 插入同辈
    std::optional<bool> menuInsertChild;   // 插入子代
    std::optional<bool> menuModifyDelete;  // 修改记录, 删除记录
    std::optional<bool> menuAddMembers;    // 添加成员
    std::optional<bool> toolInsertSibling; // toolbar 3
    std::optional<bool> toolInsertChild;   // toolbar 4
    std::optional<bool> toolModifyDelete;  // toolbar 6, 7
    std::optional<bool> toolAncestry;      // toolbar 17, 18
    std::optional<bool> moveUp;            // 超级按钮_上移项目
    std::optional<bool> moveDown;          // 超级按钮_下移项目
    std::optional<bool> sidePanelEnabled;  // 超级按钮_左右
    std::optional<bool> sidePanelShown;
    std::optional<bool> showPhotoBoxShown;    // 选择框_印
    std::optional<std::string> modifyCaption; // toolbar 6
    std::optional<std::string> deleteCaption; // toolbar 7

    // Fields set in `later` replace those here.
    CommandStates& operator+=(const CommandStates& later);
};

// After the window was created.
CommandStates statesAfterCreation();

// After a volume of type `volumeType` was selected.
CommandStates statesAfterVolumeSelected(const std::string& volumeType);

// After a row was selected: its volume's type, its parent number, its
// position and the highest directory position of the volume.
CommandStates statesAfterRowSelected(const std::string& volumeType, int fbh, int sdh,
                                     int maxPosition);

} // namespace editor
