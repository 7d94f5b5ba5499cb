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
    m_problems.emplace_back();
    return *m_sheets.back();
}

void Workbook::setSheetProblem(int number, std::string why)
{
    if (number < 1 || number > sheetCount())
        return;
    m_sheets[std::size_t(number - 1)] =
        std::make_unique<Sheet>(m_sheets[std::size_t(number - 1)]->name());
    m_problems[std::size_t(number - 1)] = std::move(why);
}

const std::string& Workbook::sheetProblem(int number) const
{
    static const std::string none;
    return number < 1 || number > sheetCount() ? none : m_problems[std::size_t(number - 1)];
}

} // namespace office
