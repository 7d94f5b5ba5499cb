#include "platform/office/OrcusReader.h"

#include "platform/office/SheetFormat.h"
#include "platform/office/WorkbookReader.h"

#include <orcus/orcus_ods.hpp>
#include <orcus/orcus_xlsx.hpp>
#include <orcus/spreadsheet/import_interface.hpp>

#include <cstdio>
#include <exception>
#include <vector>

namespace office
{

namespace
{

namespace ss = orcus::spreadsheet;

// Strings shared by the cells, with rich-text segments joined.
class SharedStrings : public ss::iface::import_shared_strings
{
  public:
    std::size_t append(std::string_view s) override
    {
        // Longer texts than a cell can hold, or more strings than cells, are dropped.
        if (s.size() > 4 * kMaxCellText || m_strings.size() >= std::size_t(kMaxReadCells)) {
            m_overflow = true;
            s = {};
        }
        m_strings.emplace_back(s);
        return m_strings.size() - 1;
    }
    std::size_t add(std::string_view s) override { return append(s); }
    void set_segment_font(std::size_t) override {}
    void set_segment_bold(bool) override {}
    void set_segment_italic(bool) override {}
    void set_segment_font_name(std::string_view) override {}
    void set_segment_font_size(double) override {}
    void set_segment_font_color(ss::color_elem_t, ss::color_elem_t, ss::color_elem_t,
                                ss::color_elem_t) override
    {
    }
    void append_segment(std::string_view s) override
    {
        if (m_segments.size() + s.size() <= 4 * kMaxCellText)
            m_segments.append(s);
        else
            m_overflow = true;
    }
    std::size_t commit_segments() override
    {
        const std::size_t id = append(m_segments);
        m_segments.clear();
        return id;
    }
    std::string_view at(std::size_t id) const
    {
        return id < m_strings.size() ? std::string_view(m_strings[id]) : std::string_view();
    }

    bool overflow() const { return m_overflow; }

  private:
    std::vector<std::string> m_strings;
    std::string m_segments;
    bool m_overflow = false;
};

// Coordinates are checked in 64 bits against Excel's grid before use.
void setCell(Sheet& sheet, ReadBudget& budget, std::int64_t row, std::int64_t col,
             std::string_view text)
{
    if (row < 0 || col < 0 || row >= kMaxRows || col >= kMaxColumns || text.empty() ||
        !budget.take(text))
        return;
    sheet.setValue({int(row) + 1, int(col) + 1, int(row) + 1, int(col) + 1}, text);
}

class SheetProperties : public ss::iface::import_sheet_properties
{
  public:
    explicit SheetProperties(Sheet& sheet) : m_sheet(sheet) {}
    void set_column_width(ss::col_t, double, orcus::length_unit_t) override {}
    void set_column_hidden(ss::col_t, bool) override {}
    void set_row_height(ss::row_t, double, orcus::length_unit_t) override {}
    void set_row_hidden(ss::row_t, bool) override {}
    void set_merge_cell_range(const ss::range_t& r) override
    {
        if (r.first.row < 0 || r.first.column < 0 || r.last.row >= kMaxRows ||
            r.last.column >= kMaxColumns || r.first.row > r.last.row ||
            r.first.column > r.last.column)
            return;
        m_sheet.merge({r.first.row + 1, r.first.column + 1, r.last.row + 1, r.last.column + 1});
    }

  private:
    Sheet& m_sheet;
};

// A formula cell reads as its cached result.
class Formula : public ss::iface::import_formula
{
  public:
    Formula(Sheet& sheet, ReadBudget& budget) : m_sheet(sheet), m_budget(budget) {}
    void set_position(ss::row_t row, ss::col_t col) override
    {
        m_row = row;
        m_col = col;
        m_result.clear();
    }
    void set_formula(ss::formula_grammar_t, std::string_view) override {}
    void set_shared_formula_index(std::size_t) override {}
    void set_result_string(std::string_view value) override { m_result = value; }
    void set_result_value(double value) override { m_result = numberText(value); }
    void set_result_bool(bool value) override { m_result = value ? "TRUE" : "FALSE"; }
    void set_result_empty() override { m_result.clear(); }
    void commit() override { setCell(m_sheet, m_budget, m_row, m_col, m_result); }

  private:
    Sheet& m_sheet;
    ReadBudget& m_budget;
    ss::row_t m_row = -1;
    ss::col_t m_col = -1;
    std::string m_result;
};

class ImportSheet : public ss::iface::import_sheet
{
  public:
    ImportSheet(Sheet& sheet, const SharedStrings& strings, ReadBudget& budget)
        : m_sheet(sheet), m_strings(strings), m_budget(budget), m_properties(sheet),
          m_formula(sheet, budget)
    {
    }
    ss::iface::import_sheet_properties* get_sheet_properties() override { return &m_properties; }
    ss::iface::import_formula* get_formula() override { return &m_formula; }
    void set_auto(ss::row_t row, ss::col_t col, std::string_view s) override
    {
        setCell(m_sheet, m_budget, row, col, s);
    }
    void set_string(ss::row_t row, ss::col_t col, ss::string_id_t id) override
    {
        setCell(m_sheet, m_budget, row, col, m_strings.at(id));
    }
    void set_value(ss::row_t row, ss::col_t col, double value) override
    {
        setCell(m_sheet, m_budget, row, col, numberText(value));
    }
    void set_bool(ss::row_t row, ss::col_t col, bool value) override
    {
        setCell(m_sheet, m_budget, row, col, value ? "TRUE" : "FALSE");
    }
    void set_date_time(ss::row_t row, ss::col_t col, int year, int month, int day, int hour,
                       int minute, double second) override
    {
        char text[64];
        if (hour == 0 && minute == 0 && second == 0)
            std::snprintf(text, sizeof text, "%04d-%02d-%02d", year, month, day);
        else
            std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", year, month, day,
                          hour, minute, int(second));
        setCell(m_sheet, m_budget, row, col, text);
    }
    void set_format(ss::row_t, ss::col_t, std::size_t) override {}
    void set_format(ss::row_t, ss::col_t, ss::row_t, ss::col_t, std::size_t) override {}
    void fill_down_cells(ss::row_t row, ss::col_t col, ss::row_t size) override
    {
        if (row < 0 || col < 0 || row >= kMaxRows || col >= kMaxColumns)
            return;
        const std::string text(m_sheet.text(row + 1, col + 1));
        for (std::int64_t r = 1; r <= size && row + r < kMaxRows && !m_budget.exhausted(); ++r)
            setCell(m_sheet, m_budget, row + r, col, text);
    }
    ss::range_size_t get_sheet_size() const override { return {kMaxRows, kMaxColumns}; }

  private:
    Sheet& m_sheet;
    const SharedStrings& m_strings;
    ReadBudget& m_budget;
    SheetProperties m_properties;
    Formula m_formula;
};

// Resolves A1 references ("B3", "A1:C2"), which the .xlsx filter asks for.
class ReferenceResolver : public ss::iface::import_reference_resolver
{
  public:
    ss::src_address_t resolve_address(std::string_view address) override
    {
        const auto range = parseRange(address);
        if (!range)
            throw std::invalid_argument("bad cell reference");
        return {0, range->firstRow - 1, range->firstColumn - 1};
    }
    ss::src_range_t resolve_range(std::string_view text) override
    {
        const auto range = parseRange(text);
        if (!range)
            throw std::invalid_argument("bad range reference");
        return {{0, range->firstRow - 1, range->firstColumn - 1},
                {0, range->lastRow - 1, range->lastColumn - 1}};
    }
};

class ImportFactory : public ss::iface::import_factory
{
  public:
    explicit ImportFactory(Workbook& book) : m_book(book) {}

    ss::iface::import_shared_strings* get_shared_strings() override { return &m_strings; }
    ss::iface::import_reference_resolver* get_reference_resolver(ss::formula_ref_context_t) override
    {
        return &m_resolver;
    }
    ss::iface::import_sheet* append_sheet(ss::sheet_t, std::string_view name) override
    {
        Sheet& sheet = m_book.addSheet(std::string(name));
        m_sheets.push_back(std::make_unique<ImportSheet>(sheet, m_strings, m_budget));
        m_names.emplace_back(name);
        return m_sheets.back().get();
    }
    ss::iface::import_sheet* get_sheet(std::string_view name) override
    {
        for (std::size_t i = 0; i < m_names.size(); ++i)
            if (m_names[i] == name)
                return m_sheets[i].get();
        return nullptr;
    }
    ss::iface::import_sheet* get_sheet(ss::sheet_t index) override
    {
        if (index < 0 || std::size_t(index) >= m_sheets.size())
            return nullptr;
        return m_sheets[std::size_t(index)].get();
    }
    void finalize() override {}
    const ReadBudget& budget() const { return m_budget; }
    bool sharedStringsOverflow() const { return m_strings.overflow(); }

  private:
    Workbook& m_book;
    SharedStrings m_strings;
    ReferenceResolver m_resolver;
    ReadBudget m_budget;
    std::vector<std::unique_ptr<ImportSheet>> m_sheets;
    std::vector<std::string> m_names;
};

} // namespace

std::unique_ptr<Workbook> readWithOrcus(const std::string& path, bool ods, std::string* error)
{
    auto book = std::make_unique<Workbook>(0);
    ImportFactory factory(*book);
    try {
        if (ods) {
            orcus::orcus_ods filter(&factory);
            filter.read_file(path);
        } else {
            orcus::orcus_xlsx filter(&factory);
            filter.read_file(path);
        }
    } catch (const std::exception& e) {
        if (error)
            *error = std::string("cannot read ") + path + ": " + e.what();
        return nullptr;
    }
    std::string problem = factory.budget().problem;
    if (problem.empty() && factory.sharedStringsOverflow())
        problem = "a text longer than a cell can hold";
    if (!problem.empty()) {
        if (error)
            *error = "cannot read " + path + ": " + problem;
        return nullptr;
    }
    if (book->sheetCount() == 0)
        book->addSheet("Sheet1");
    return book;
}

} // namespace office
