#include "biographies/RegisterSheet.h"

#include "biographies/FinishOutput.h"
#include "platform/office/ExcelConstants.h"
#include "sheets/OutputSession.h"
#include "sheets/SheetHelpers.h"

namespace biographies
{

namespace
{

namespace xl = office::xl;

const char* const kFont = "华文中宋";

void setRegisterColumnWidths()
{
    for (const char* cell : {"A1", "B1", "C1", "D1", "E1"})
        sheets::setColumnWidth(cell, 3.25);
    sheets::setColumnWidth("F1", 38);
    sheets::setColumnWidth("G1", 10);
    sheets::setColumnWidth("H1", 12);
    sheets::setColumnWidth("I1", 3.25);
}

void setRegisterRowHeights()
{
    sheets::setRowHeight("A1", 40);
    sheets::setRowHeight("A2", 60);
    for (const char* cell : {"A3", "A4", "A5", "A6"})
        sheets::setRowHeight(cell, 150);
    sheets::setRowHeight("A7", 30);
}

void writeRegisterCells(const std::string& genealogyName, const std::string& hallName)
{
    sheets::writeRange({.range = "A1:I1",
                        .merge = 1,
                        .value = genealogyName + hallName + "新增及修改人员登记表",
                        .fontName = kFont,
                        .fontSize = 18,
                        .horizontalAlignment = xl::kCenter,
                        .verticalAlignment = xl::kCenter});
    struct Heading {
        const char* cell;
        const char* value;
        bool vertical;
    };
    const Heading headings[] = {
        {"A2", "名　字", true},    {"B2", "世　代", true},    {"C2", "父　名", true},
        {"D2", "村庄名", true},    {"E2", "卷次页", true},    {"F2", "个人生平事迹", false},
        {"G2", "联系方式", false}, {"H2", "祥细地址", false}, {"I2", "增或改", true},
    };
    for (const Heading& h : headings)
        sheets::writeRange({.range = h.cell,
                            .value = h.value,
                            .fontName = kFont,
                            .fontSize = 14,
                            .horizontalAlignment = xl::kCenter,
                            .verticalAlignment = xl::kCenter,
                            .lineStyle = xl::kContinuous,
                            .verticalText = h.vertical ? 1 : 0});
    sheets::writeRange({.range = "A7:I7",
                        .merge = 1,
                        .value = "审核人签字：",
                        .fontName = kFont,
                        .fontSize = 18,
                        .horizontalAlignment = xl::kCenter,
                        .verticalAlignment = xl::kCenter,
                        .lineStyle = xl::kContinuous});
    sheets::setRangeLineStyle("A2:I6", xl::kContinuous);
    sheets::setBorderAround("A2:I7", xl::kDouble);
}

} // namespace

void writeRegisterSheet(const std::string& genealogyName, const std::string& hallName)
{
    setRegisterColumnWidths();
    setRegisterRowHeights();
    sheets::setPageMargins(40, 32, 40, 32);
    writeRegisterCells(genealogyName, hallName);
}

bool exportRegisterSheet(const std::string& genealogyId, const std::string& genealogyName,
                         const std::string& hallName)
{
    sheets::openFitToWidthSession();
    writeRegisterSheet(genealogyName, hallName);
    const sheets::OutputFile file{"新增及修改", "新增及修改人员登记表.xls", false};
    return finishOutput(genealogyId, file);
}

} // namespace biographies
