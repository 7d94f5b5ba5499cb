#pragma once

#include "platform/office/Sheet.h"

#include <QString>

class QPrinter;

namespace office
{

// Sets the printer to the sheet's paper (A4, its orientation, whole page)
// and prints every page through the page painter.
void printSheet(const Sheet& sheet, QPrinter* printer);

// Shows the sheet in the modal print preview of the dialog service (which
// can print and export PDF); returns when the preview is closed.
void showPrintPreview(const Sheet& sheet, const QString& title);

} // namespace office
