#include "platform/office/SheetTransfer.h"

#include <cstdint>

namespace office
{

namespace
{

constexpr std::string_view kMagic = "ZSR1";

void putNumber(std::string& out, std::uint32_t n)
{
    for (int i = 0; i < 4; ++i)
        out += char((n >> (8 * i)) & 0xFF);
}

void putText(std::string& out, std::string_view text)
{
    putNumber(out, std::uint32_t(text.size()));
    out.append(text);
}

// Reads the frames front to back; every read is checked against the end.
class FrameReader
{
  public:
    explicit FrameReader(std::string_view data) : m_data(data) {}
    bool atEnd() const { return m_at >= m_data.size(); }
    bool byte(char* c)
    {
        if (m_at >= m_data.size())
            return false;
        *c = m_data[m_at++];
        return true;
    }
    bool number(std::uint32_t* n)
    {
        if (m_data.size() - m_at < 4)
            return false;
        *n = 0;
        for (int i = 0; i < 4; ++i)
            *n |= std::uint32_t(static_cast<unsigned char>(m_data[m_at + std::size_t(i)]))
                  << (8 * i);
        m_at += 4;
        return true;
    }
    bool text(std::string_view* s)
    {
        std::uint32_t length = 0;
        if (!number(&length) || m_data.size() - m_at < length)
            return false;
        *s = m_data.substr(m_at, length);
        m_at += length;
        return true;
    }
    bool skip(std::string_view expected)
    {
        if (m_data.substr(m_at, expected.size()) != expected)
            return false;
        m_at += expected.size();
        return true;
    }

  private:
    std::string_view m_data;
    std::size_t m_at = 0;
};

} // namespace

std::string encodeSheetFrames(const Workbook& book, int maxColumn)
{
    std::string out(kMagic);
    for (int s = 1; s <= book.sheetCount(); ++s) {
        const Sheet& sheet = *book.sheet(s);
        out += 'S';
        putText(out, sheet.name());
        if (!book.sheetProblem(s).empty()) {
            out += 'P';
            putText(out, book.sheetProblem(s));
        }
        sheet.grid().forEachInOrder([&](std::uint64_t key, const Sheet::Entry& entry) {
            if (entry.text == 0 || keyColumn(key) > maxColumn)
                return;
            out += 'C';
            putNumber(out, std::uint32_t(keyRow(key)));
            putNumber(out, std::uint32_t(keyColumn(key)));
            putText(out, sheet.textAt(entry.text));
        });
    }
    out += 'E';
    return out;
}

std::string encodeReadFailure(const std::string& reason)
{
    std::string out(kMagic);
    out += 'X';
    putText(out, reason);
    return out;
}

std::unique_ptr<Workbook> decodeSheetFrames(std::string_view frames, int maxColumn,
                                            std::string* error)
{
    auto fail = [error](const std::string& why) -> std::unique_ptr<Workbook> {
        if (error)
            *error = why;
        return nullptr;
    };
    FrameReader in(frames);
    if (!in.skip(kMagic))
        return fail("读表程序没有回应");
    auto book = std::make_unique<Workbook>(0);
    Sheet* sheet = nullptr;
    long long cells = 0;
    for (;;) {
        char kind = 0;
        if (!in.byte(&kind))
            return fail("读表程序的回应不完整");
        if (kind == 'E')
            break;
        std::string_view text;
        if (kind == 'X') {
            if (!in.text(&text))
                return fail("读表程序的回应不完整");
            return fail(std::string(text));
        }
        if (kind == 'S' && in.text(&text)) {
            if (book->sheetCount() >= kMaxTransferSheets)
                return fail("工作表超过" + std::to_string(kMaxTransferSheets) + "个");
            sheet = &book->addSheet(std::string(text));
            continue;
        }
        if (kind == 'P' && sheet && in.text(&text)) {
            book->setSheetProblem(book->sheetCount(), std::string(text));
            sheet = book->sheet(book->sheetCount());
            continue;
        }
        std::uint32_t row = 0;
        std::uint32_t column = 0;
        if (kind != 'C' || !sheet || !in.number(&row) || !in.number(&column) || !in.text(&text) ||
            row < 1 || row > std::uint32_t(kMaxRows) || column < 1 ||
            column > std::uint32_t(maxColumn))
            return fail("读表程序的回应格式有误");
        if (++cells > kMaxTransferCells)
            return fail("A至M列的单元格超过" + std::to_string(kMaxTransferCells) + "个");
        sheet->setValue({int(row), int(column), int(row), int(column)}, text);
    }
    if (!in.atEnd())
        return fail("读表程序的回应格式有误");
    if (book->sheetCount() == 0)
        book->addSheet("Sheet1");
    return book;
}

} // namespace office
