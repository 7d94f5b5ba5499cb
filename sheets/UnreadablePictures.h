#pragma once

namespace office
{
class Workbook;
}

namespace sheets
{

// Names, in one warning box, the picture files of the workbook that exist but
// could not be read as pictures, so that their pages were printed without
// them. Shows nothing when there are none.
void reportUnreadablePictures(const office::Workbook& book);

} // namespace sheets
