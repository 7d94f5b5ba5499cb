#include "editor/CommandStates.h"

namespace editor
{

namespace
{

template <typename T> void take(std::optional<T>& field, const std::optional<T>& later)
{
    if (later)
        field = later;
}

// Reorder buttons of a directory row by its position.
void byPosition(CommandStates& s, int sdh, int maxPosition)
{
    if (sdh == maxPosition) {
        s.moveDown = false;
        s.moveUp = true;
    } else if (sdh == 1) {
        s.moveUp = false;
        s.moveDown = true;
    } else {
        s.moveUp = true;
        s.moveDown = true;
    }
}

} // namespace

CommandStates& CommandStates::operator+=(const CommandStates& later)
{
    take(menuInsertSibling, later.menuInsertSibling);
    take(menuInsertChild, later.menuInsertChild);
    take(menuModifyDelete, later.menuModifyDelete);
    take(menuAddMembers, later.menuAddMembers);
    take(toolInsertSibling, later.toolInsertSibling);
    take(toolInsertChild, later.toolInsertChild);
    take(toolModifyDelete, later.toolModifyDelete);
    take(toolAncestry, later.toolAncestry);
    take(moveUp, later.moveUp);
    take(moveDown, later.moveDown);
    take(sidePanelEnabled, later.sidePanelEnabled);
    take(sidePanelShown, later.sidePanelShown);
    take(showPhotoBoxShown, later.showPhotoBoxShown);
    take(modifyCaption, later.modifyCaption);
    take(deleteCaption, later.deleteCaption);
    return *this;
}

CommandStates statesAfterCreation()
{
    CommandStates s;
    s.menuInsertSibling = true;
    s.menuInsertChild = true;
    s.menuModifyDelete = true;
    s.menuAddMembers = true;
    s.toolInsertSibling = false;
    s.toolInsertChild = false;
    s.toolModifyDelete = false;
    s.toolAncestry = false;
    s.sidePanelEnabled = false;
    s.sidePanelShown = false;
    s.modifyCaption = "修改记录";
    s.deleteCaption = "删除记录";
    return s;
}

CommandStates statesAfterVolumeSelected(const std::string& volumeType)
{
    CommandStates s;
    s.moveUp = false;
    s.moveDown = false;
    s.menuInsertSibling = false;
    s.menuInsertChild = false;
    s.menuModifyDelete = false;
    s.toolInsertSibling = false;
    s.toolInsertChild = false;
    s.toolModifyDelete = false;
    s.toolAncestry = false;
    s.sidePanelShown = false;
    const bool biography = volumeType == "传记";
    s.menuAddMembers = !biography;
    s.showPhotoBoxShown = biography;
    return s;
}

CommandStates statesAfterRowSelected(const std::string& volumeType, int fbh, int sdh,
                                     int maxPosition)
{
    CommandStates s;
    s.toolModifyDelete = true;
    s.menuModifyDelete = true;
    if (fbh == 0) {
        s.modifyCaption = "修改目录";
        s.deleteCaption = "删除目录";
        s.menuInsertSibling = false;
        s.menuInsertChild = true;
        s.toolInsertChild = true;
        s.toolInsertSibling = false;
        byPosition(s, sdh, maxPosition);
    } else {
        s.toolInsertSibling = true;
        s.menuInsertSibling = true;
        s.modifyCaption = "修改记录";
        s.deleteCaption = "删除记录";
    }
    if (volumeType == "世系" && fbh == 0) {
        s.sidePanelShown = true;
        s.sidePanelEnabled = true;
        s.menuInsertChild = false;
        s.showPhotoBoxShown = false;
        s.toolAncestry = false;
    } else if (volumeType == "世系") {
        s.sidePanelShown = false;
        s.toolInsertSibling = true;
        s.toolInsertChild = true;
        s.toolAncestry = true;
        s.menuInsertSibling = true;
        s.menuInsertChild = true;
        s.moveUp = false;
        s.moveDown = false;
        s.showPhotoBoxShown = false;
    } else if (volumeType == "传记") {
        s.sidePanelShown = false;
        s.toolInsertChild = false;
        s.menuInsertChild = false;
        s.showPhotoBoxShown = true;
    } else {
        s.toolInsertChild = true;
    }
    return s;
}

} // namespace editor
