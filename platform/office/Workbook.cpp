#include "platform/office/Workbook.h"

namespace office
{

Workbook::Workbook() : Workbook(1) {}

Workbook::Workbook(int sheetCount)
{
    for (int i = 1; i <= sheetCount; ++i)
        addSheet("Sheet" + std::to_string(i));
}

Sheet* Workbook::sheet(int number)
{
    if (number < 1 || number > sheetCount())
        return nullptr;
    return m_sheets[number - 1].get();
}

const Sheet* Workbook::sheet(int number) const
{
    return const_cast<Workbook*>(this)->sheet(number);
}

Sheet& Workbook::addSheet(std::string name)
{
    m_sheets.push_back(std::make_unique<Sheet>(std::move(name)));
    return *m_sheets.back();
}

} // namespace office
