#include "platform/office/XlsReader.h"

#include "platform/office/CellDates.h"
#include "platform/office/CellRange.h"
#include "platform/office/NumberFormat.h"
#include "platform/office/ReadRefusal.h"
#include "platform/office/SheetFormat.h"
#include "platform/office/WorkbookReader.h"

#include <QString>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string_view>

namespace office
{

namespace
{

constexpr std::uint32_t kEndOfChain = 0xFFFFFFFE;
constexpr std::uint32_t kFreeSector = 0xFFFFFFFF;
constexpr std::uint64_t kMaxFileBytes = 256ULL << 20;

std::uint16_t u16(const std::string& s, std::size_t at)
{
    return std::uint16_t(std::uint8_t(s[at]) | (std::uint8_t(s[at + 1]) << 8));
}
std::uint32_t u32(const std::string& s, std::size_t at)
{
    return std::uint32_t(u16(s, at)) | (std::uint32_t(u16(s, at + 2)) << 16);
}

// The streams of an OLE compound file (the container of a .xls), every
// offset and chain checked against the file.
class CompoundFile
{
  public:
    bool open(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        if (!in)
            return false;
        m_data.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        if (m_data.size() < 512 || m_data.size() > kMaxFileBytes)
            return false;
        const unsigned shift = u16(m_data, 0x1E);
        const unsigned miniShift = u16(m_data, 0x20);
        if ((shift != 9 && shift != 12) || miniShift != 6)
            return false;
        m_sectorSize = std::size_t(1) << shift;
        m_miniCutoff = u32(m_data, 0x38);

        // The FAT's own sectors: 109 in the header, the rest in DIFAT sectors.
        std::vector<std::uint32_t> fatSectors;
        for (std::size_t i = 0; i < 109; ++i) {
            const std::uint32_t s = u32(m_data, 0x4C + 4 * i);
            if (s == kFreeSector || s == kEndOfChain)
                break;
            fatSectors.push_back(s);
        }
        // No more FAT (and DIFAT) sectors than the file has sectors: a count
        // or a chain that loops is never followed further.
        const std::size_t sectors = m_data.size() / m_sectorSize;
        std::uint32_t difat = u32(m_data, 0x44);
        std::size_t difatSectors = 0;
        for (std::uint32_t n = u32(m_data, 0x48); n > 0 && difat < kEndOfChain; --n) {
            const std::size_t at = sectorOffset(difat);
            if (at == 0 || fatSectors.size() > sectors || ++difatSectors > sectors)
                return false;
            const std::size_t perSector = m_sectorSize / 4 - 1;
            for (std::size_t i = 0; i < perSector; ++i) {
                const std::uint32_t s = u32(m_data, at + 4 * i);
                if (s != kFreeSector && s != kEndOfChain)
                    fatSectors.push_back(s);
            }
            difat = u32(m_data, at + 4 * perSector);
        }
        if (fatSectors.size() > sectors)
            return false;
        for (const std::uint32_t s : fatSectors) {
            const std::size_t at = sectorOffset(s);
            if (at == 0)
                return false;
            for (std::size_t i = 0; i < m_sectorSize / 4; ++i)
                m_fat.push_back(u32(m_data, at + 4 * i));
        }
        std::string directory;
        if (!chain(m_fat, u32(m_data, 0x30), &directory, [this](std::uint32_t s, std::string* out) {
                const std::size_t at = sectorOffset(s);
                if (at != 0)
                    out->append(m_data, at, m_sectorSize);
                return at != 0;
            }))
            return false;
        m_directory = std::move(directory);
        // The root entry: a storage with a name of at most 32 UTF-16 units.
        return m_directory.size() >= 128 && m_directory[0x42] == 5 &&
               u16(m_directory, 0x40) <= 64 && u16(m_directory, 0x40) % 2 == 0;
    }

    // Whether a stream named `name` (ASCII) is in the file.
    bool has(const std::string& name) const { return entry(name) != std::string::npos; }

    // The stream of a directory entry named `name` (ASCII); false when
    // there is none or it is damaged.
    bool stream(const std::string& name, std::string* out)
    {
        const std::size_t at = entry(name);
        if (at != std::string::npos) {
            const std::uint32_t start = u32(m_directory, at + 0x74);
            const std::uint32_t size = u32(m_directory, at + 0x78);
            if (size < m_miniCutoff)
                return miniStream(start, size, out);
            if (!chain(m_fat, start, out, [this](std::uint32_t s, std::string* o) {
                    const std::size_t sector = sectorOffset(s);
                    if (sector != 0)
                        o->append(m_data, sector, m_sectorSize);
                    return sector != 0;
                }))
                return false;
            return truncate(out, size);
        }
        return false;
    }

  private:
    std::size_t entry(const std::string& name) const
    {
        for (std::size_t at = 0; at + 128 <= m_directory.size(); at += 128) {
            const std::size_t length = u16(m_directory, at + 0x40);
            if (m_directory[at + 0x42] != 2 || length != 2 * (name.size() + 1))
                continue;
            bool same = true;
            // Names compare without case ("WORKBOOK" is the same stream).
            for (std::size_t i = 0; i < name.size() && same; ++i) {
                const std::uint16_t c = u16(m_directory, at + 2 * i);
                same = c < 0x80 && std::toupper(c) == std::toupper(std::uint8_t(name[i]));
            }
            if (same)
                return at;
        }
        return std::string::npos;
    }

    // Offset of a sector, 0 when it is not wholly inside the file.
    std::size_t sectorOffset(std::uint32_t sector) const
    {
        const std::uint64_t at = (std::uint64_t(sector) + 1) * m_sectorSize;
        return sector < kEndOfChain - 3 && at + m_sectorSize <= m_data.size() ? std::size_t(at) : 0;
    }

    // Follows a chain of `table` from `start`. A chain longer than the
    // sectors there are (the file's, or the mini stream's) visits one twice:
    // the file is damaged, and the walk stops there.
    template <typename Append>
    bool chain(const std::vector<std::uint32_t>& table, std::uint32_t start, std::string* out,
               Append&& append) const
    {
        out->clear();
        const std::size_t sectors = &table == &m_miniFat ? m_mini.size() / 64
                                                         : m_data.size() / m_sectorSize;
        std::size_t steps = 0;
        for (std::uint32_t s = start; s != kEndOfChain; s = table[s]) {
            if (s >= table.size() || ++steps > sectors || !append(s, out))
                return false;
        }
        return true;
    }

    bool miniStream(std::uint32_t start, std::uint32_t size, std::string* out)
    {
        if (!m_miniLoaded) {
            m_miniLoaded = true;
            std::string miniFat;
            auto whole = [this](std::uint32_t s, std::string* o) {
                const std::size_t at = sectorOffset(s);
                if (at != 0)
                    o->append(m_data, at, m_sectorSize);
                return at != 0;
            };
            if (u32(m_data, 0x3C) < kEndOfChain &&
                !chain(m_fat, u32(m_data, 0x3C), &miniFat, whole))
                return false;
            for (std::size_t i = 0; i + 4 <= miniFat.size(); i += 4)
                m_miniFat.push_back(u32(miniFat, i));
            // The mini stream is the root entry's stream.
            if (m_directory[0x42] != 5 || !chain(m_fat, u32(m_directory, 0x74), &m_mini, whole))
                return false;
        }
        if (!chain(m_miniFat, start, out, [this](std::uint32_t s, std::string* o) {
                const std::uint64_t at = std::uint64_t(s) * 64;
                if (at + 64 > m_mini.size())
                    return false;
                o->append(m_mini, std::size_t(at), 64);
                return true;
            }))
            return false;
        return truncate(out, size);
    }

    static bool truncate(std::string* out, std::uint32_t size)
    {
        if (out->size() < size)
            return false;
        out->resize(size);
        return true;
    }

    std::string m_data;
    std::size_t m_sectorSize = 512;
    std::uint32_t m_miniCutoff = 4096;
    std::vector<std::uint32_t> m_fat;
    std::string m_directory;
    bool m_miniLoaded = false;
    std::vector<std::uint32_t> m_miniFat;
    std::string m_mini;
};

constexpr const char* kDamaged = ".xls文件的记录已损坏";

enum : std::uint16_t {
    kBof = 0x0809,
    kEof = 0x000A,
    kContinue = 0x003C,
    kFilePass = 0x002F,
    kDateMode = 0x0022,
    kFormat = 0x041E,
    kXf = 0x00E0,
    kBoundSheet = 0x0085,
    kSst = 0x00FC,
    kLabelSst = 0x00FD,
    kLabel = 0x0204,
    kRString = 0x00D6,
    kRk = 0x027E,
    kMulRk = 0x00BD,
    kNumber = 0x0203,
    kFormula = 0x0006,
    kString = 0x0207,
    kBoolErr = 0x0205,
    kSharedFormula = 0x04BC,
    kArray = 0x0221,
    kTable = 0x0236,
};

std::string errorText(std::uint8_t code)
{
    switch (code) {
    case 0x00:
        return "#NULL!";
    case 0x07:
        return "#DIV/0!";
    case 0x0F:
        return "#VALUE!";
    case 0x17:
        return "#REF!";
    case 0x1D:
        return "#NAME?";
    case 0x24:
        return "#NUM!";
    default:
        return "#N/A";
    }
}

// One record with the data of the CONTINUE records that follow it.
struct Record {
    std::uint16_t type = 0;
    std::size_t offset = 0; // of its header in the stream
    std::vector<std::string_view> parts;
    const std::string_view& data() const { return parts.front(); }
};

// The records of the workbook stream, from an offset on.
class RecordWalk
{
  public:
    RecordWalk(const std::string& stream, std::size_t at) : m_stream(stream), m_at(at) {}

    // The next record, or false at the stream's end.
    bool next(Record* record)
    {
        if (m_at + 4 > m_stream.size())
            return false;
        record->offset = m_at;
        record->type = u16(m_stream, m_at);
        record->parts.clear();
        record->parts.push_back(take());
        while (m_at + 4 <= m_stream.size() && u16(m_stream, m_at) == kContinue)
            record->parts.push_back(take());
        return true;
    }

    std::size_t at() const { return m_at; }

  private:
    std::string_view take()
    {
        const std::size_t length = u16(m_stream, m_at + 2);
        const std::size_t data = m_at + 4;
        if (data + length > m_stream.size())
            refuse(kDamaged);
        m_at = data + length;
        return std::string_view(m_stream).substr(data, length);
    }

    const std::string& m_stream;
    std::size_t m_at;
};

// Reads a record's data across its CONTINUE parts, as the BIFF8 string
// rules have it: the characters of a text that run over into the next
// part are preceded there by a new option byte (8 or 16 bits a character).
class RecordReader
{
  public:
    explicit RecordReader(const std::vector<std::string_view>& parts, std::size_t at = 0)
        : m_parts(parts), m_at(at)
    {
    }

    bool atEnd()
    {
        settle();
        return m_part >= m_parts.size();
    }

    std::uint32_t number(std::size_t bytes)
    {
        std::uint32_t value = 0;
        for (std::size_t i = 0; i < bytes; ++i)
            value |= std::uint32_t(byte()) << (8 * i);
        return value;
    }

    void skip(std::uint64_t bytes)
    {
        while (bytes > 0) {
            settle();
            if (m_part >= m_parts.size())
                refuse(kDamaged);
            const std::size_t n =
                std::size_t(std::min<std::uint64_t>(bytes, m_parts[m_part].size() - m_at));
            m_at += n;
            bytes -= n;
        }
    }

    // An XLUnicodeRichExtendedString (SST), or with `rich` false an
    // XLUnicodeString (LABEL, STRING, FORMAT); `lengthBytes` 1 for the
    // short form of sheet names.
    std::u16string text(bool rich, std::size_t lengthBytes = 2)
    {
        const std::size_t count = number(lengthBytes);
        const std::uint8_t flags = byte();
        std::uint32_t runs = 0;
        std::uint32_t extension = 0;
        if (rich && (flags & 0x08))
            runs = number(2);
        if (rich && (flags & 0x04))
            extension = number(4);
        std::u16string out;
        out.reserve(std::min<std::size_t>(count, 1 << 16));
        bool wide = flags & 0x01;
        while (out.size() < count) {
            if (m_part < m_parts.size() && m_at == m_parts[m_part].size()) {
                // The characters go on in the next part, after its own option byte.
                if (++m_part >= m_parts.size() || m_parts[m_part].empty())
                    refuse(kDamaged);
                m_at = 0;
                wide = std::uint8_t(m_parts[m_part][0]) & 0x01;
                m_at = 1;
                continue;
            }
            if (m_part >= m_parts.size())
                refuse(kDamaged);
            const std::string_view part = m_parts[m_part];
            const std::size_t width = wide ? 2 : 1;
            const std::size_t available = (part.size() - m_at) / width;
            if (available == 0)
                refuse(kDamaged); // half a character at the end of a part
            const std::size_t n = std::min(available, count - out.size());
            for (std::size_t i = 0; i < n; ++i, m_at += width)
                out.push_back(
                    wide ? char16_t(std::uint8_t(part[m_at]) | (std::uint8_t(part[m_at + 1]) << 8))
                         : char16_t(std::uint8_t(part[m_at])));
        }
        skip(std::uint64_t(runs) * 4 + extension);
        return out;
    }

  private:
    // Moves past a finished part (not within a text's characters).
    void settle()
    {
        while (m_part < m_parts.size() && m_at >= m_parts[m_part].size() &&
               m_part + 1 < m_parts.size()) {
            ++m_part;
            m_at = 0;
        }
        if (m_part < m_parts.size() && m_at >= m_parts[m_part].size() &&
            m_part + 1 == m_parts.size())
            m_part = m_parts.size();
    }

    std::uint8_t byte()
    {
        settle();
        if (m_part >= m_parts.size())
            refuse(kDamaged);
        return std::uint8_t(m_parts[m_part][m_at++]);
    }

    const std::vector<std::string_view>& m_parts;
    std::size_t m_part = 0;
    std::size_t m_at = 0;
};

std::string utf8(const std::u16string& text)
{
    return QString::fromUtf16(text.data(), qsizetype(text.size())).toStdString();
}

double rkValue(std::uint32_t rk)
{
    double value = 0;
    if (rk & 0x02) {
        value = double(std::int32_t(rk) >> 2);
    } else {
        const std::uint64_t bits = std::uint64_t(rk & 0xFFFFFFFCu) << 32;
        std::memcpy(&value, &bits, sizeof value);
    }
    return (rk & 0x01) ? value / 100 : value;
}

struct BoundSheet {
    std::uint32_t offset = 0;
    bool worksheet = true;
    std::string name;
};

struct Globals {
    std::vector<std::string> strings;           // SST
    std::vector<std::uint16_t> cellFormats;     // number format id by XF index
    std::map<std::uint16_t, std::string> codes; // FORMAT records
    bool date1904 = false;
    std::vector<BoundSheet> sheets;
};

Globals readGlobals(const std::string& stream)
{
    Globals globals;
    RecordWalk walk(stream, 0);
    Record record;
    if (!walk.next(&record) || record.type != kBof || record.data().size() < 4)
        refuse(".xls文件的结构已损坏");
    const std::uint16_t version = u16(std::string(record.data().substr(0, 2)), 0);
    if (version != 0x0600)
        refuse(kOldXlsFormat);
    while (walk.next(&record)) {
        const std::string_view data = record.data();
        RecordReader in(record.parts);
        switch (record.type) {
        case kEof:
            return globals;
        case kFilePass:
            refuse(kPasswordProtected);
        case kDateMode:
            globals.date1904 = in.number(2) == 1;
            break;
        case kXf:
            if (data.size() < 4)
                refuse(kDamaged);
            in.skip(2);
            globals.cellFormats.push_back(std::uint16_t(in.number(2)));
            if (globals.cellFormats.size() > 65536)
                refuse(kDamaged);
            break;
        case kFormat: {
            const std::uint16_t id = std::uint16_t(in.number(2));
            globals.codes[id] = utf8(in.text(false));
            break;
        }
        case kBoundSheet: {
            BoundSheet sheet;
            sheet.offset = in.number(4);
            in.skip(1);
            sheet.worksheet = in.number(1) == 0;
            sheet.name = utf8(in.text(false, 1));
            if (globals.sheets.size() >= std::size_t(kMaxSheets))
                refuse("工作表超过" + std::to_string(kMaxSheets) + "个");
            globals.sheets.push_back(std::move(sheet));
            break;
        }
        case kSst: {
            in.skip(4);
            const std::uint32_t unique = in.number(4);
            // Never more than the record can hold: a count is not trusted.
            std::size_t bytes = 0;
            for (const auto& part : record.parts)
                bytes += part.size();
            globals.strings.reserve(std::min<std::size_t>(unique, bytes / 3));
            for (std::uint32_t i = 0; i < unique && !in.atEnd(); ++i)
                globals.strings.push_back(utf8(in.text(true)));
            break;
        }
        default:
            break;
        }
    }
    refuse(".xls文件的结构已损坏"); // no end of the workbook's globals
}

class SheetCells
{
  public:
    SheetCells(const Globals& globals, Sheet& sheet, ReadBudget& budget, int columns)
        : m_globals(globals), m_sheet(sheet), m_budget(budget), m_columns(columns)
    {
    }

    // Whether the cell is in the columns read.
    bool read(std::uint32_t column) const
    {
        return m_columns <= 0 || column < std::uint32_t(m_columns);
    }

    void put(std::uint32_t row, std::uint32_t column, const std::string& text)
    {
        if (text.empty() || !read(column))
            return;
        if (!m_budget.take(text, [&] { return where(row, column); }))
            refuse(m_budget.problem);
        m_sheet.setValue({int(row) + 1, int(column) + 1, int(row) + 1, int(column) + 1}, text);
    }

    void number(std::uint32_t row, std::uint32_t column, std::uint16_t xf, double value)
    {
        if (!read(column))
            return;
        if (!std::isfinite(value))
            refuseSheet(where(row, column) + "的数值无法读取（不是有效的数）");
        const std::uint16_t id = xf < m_globals.cellFormats.size() ? m_globals.cellFormats[xf] : 0;
        auto it = m_formats.find(id);
        if (it == m_formats.end()) {
            const auto code = m_globals.codes.find(id);
            Format format;
            format.date = code != m_globals.codes.end() ? dateKindOfCode(code->second)
                                                        : dateKindOfBuiltIn(id);
            format.number = NumberFormat(
                code != m_globals.codes.end() ? code->second : builtInNumberFormatCode(id));
            it = m_formats.emplace(id, std::move(format)).first;
        }
        const Format& format = it->second;
        if (format.date != DateKind::None) {
            put(row, column, dateText(value, format.date, m_globals.date1904));
            return;
        }
        if (!format.number.supported())
            refuseSheet(
                where(row, column) + "的数字格式“" + format.number.code() +
                "”无法照样读取（请先在电子表格程序中把它改为常规、数值或文本格式，再导入）");
        put(row, column, format.number.text(value));
    }

    std::string where(std::uint32_t row, std::uint32_t column) const
    {
        return "工作表“" + m_sheet.name() + "”的单元格" + columnName(int(column) + 1) +
               std::to_string(row + 1);
    }

  private:
    struct Format {
        DateKind date = DateKind::None;
        NumberFormat number;
    };

    const Globals& m_globals;
    Sheet& m_sheet;
    ReadBudget& m_budget;
    int m_columns = 0;
    std::map<std::uint16_t, Format> m_formats; // by number format id
};

void readWorksheet(const std::string& stream, const Globals& globals, std::size_t offset,
                   Sheet& sheet, ReadBudget& budget, std::uint64_t* walked, int columns)
{
    RecordWalk walk(stream, offset);
    Record record;
    if (!walk.next(&record) || record.type != kBof)
        refuse(".xls文件中工作表“" + sheet.name() + "”的位置有误");
    SheetCells cells(globals, sheet, budget, columns);
    int depth = 1;
    // A formula whose text result comes in the STRING record after it.
    bool pending = false;
    std::uint32_t pendingRow = 0;
    std::uint32_t pendingColumn = 0;
    while (depth > 0) {
        const std::size_t before = walk.at();
        if (!walk.next(&record))
            refuse(".xls文件中工作表“" + sheet.name() + "”不完整");
        *walked += walk.at() - before;
        if (*walked > 2 * std::uint64_t(stream.size()) + 4096)
            refuse(".xls文件的结构已损坏"); // worksheets that overlap
        if (pending) {
            if (record.type == kString) {
                RecordReader in(record.parts);
                cells.put(pendingRow, pendingColumn, utf8(in.text(false)));
                pending = false;
                continue;
            }
            if (record.type != kSharedFormula && record.type != kArray && record.type != kTable &&
                cells.read(pendingColumn))
                refuseSheet(cells.where(pendingRow, pendingColumn) + "的公式的文字结果无法读取");
            if (record.type != kSharedFormula && record.type != kArray && record.type != kTable)
                pending = false;
        }
        if (record.type == kBof || record.type == 0x0409 || record.type == 0x0209 ||
            record.type == 0x0009) {
            ++depth; // an embedded chart
            continue;
        }
        if (record.type == kEof) {
            --depth;
            continue;
        }
        if (depth != 1)
            continue;
        const std::string_view data = record.data();
        RecordReader in(record.parts);
        auto cellHead = [&](std::size_t minimum, std::uint32_t* row, std::uint32_t* column,
                            std::uint16_t* xf) {
            if (data.size() < minimum)
                refuse(kDamaged);
            *row = in.number(2);
            *column = in.number(2);
            *xf = std::uint16_t(in.number(2));
        };
        std::uint32_t row = 0;
        std::uint32_t column = 0;
        std::uint16_t xf = 0;
        switch (record.type) {
        case kLabelSst: {
            cellHead(10, &row, &column, &xf);
            const std::uint32_t index = in.number(4);
            if (index >= globals.strings.size() && cells.read(column))
                refuseSheet(cells.where(row, column) + "的文字无法读取（共享文字" +
                            std::to_string(index) + "不存在）");
            if (index < globals.strings.size())
                cells.put(row, column, globals.strings[index]);
            break;
        }
        case kLabel:
        case kRString:
            cellHead(9, &row, &column, &xf);
            cells.put(row, column, utf8(in.text(false)));
            break;
        case kRk:
            cellHead(10, &row, &column, &xf);
            cells.number(row, column, xf, rkValue(in.number(4)));
            break;
        case kMulRk: {
            if (data.size() < 6 || (data.size() - 6) % 6 != 0)
                refuse(kDamaged);
            row = in.number(2);
            column = in.number(2);
            const std::size_t count = (data.size() - 6) / 6;
            for (std::size_t i = 0; i < count; ++i) {
                xf = std::uint16_t(in.number(2));
                cells.number(row, column + std::uint32_t(i), xf, rkValue(in.number(4)));
            }
            break;
        }
        case kNumber: {
            cellHead(14, &row, &column, &xf);
            double value = 0;
            std::memcpy(&value, data.data() + 6, sizeof value);
            cells.number(row, column, xf, value);
            break;
        }
        case kFormula: {
            cellHead(20, &row, &column, &xf);
            if (std::uint8_t(data[12]) == 0xFF && std::uint8_t(data[13]) == 0xFF) {
                switch (std::uint8_t(data[6])) {
                case 0: // text, in the STRING record that follows
                    pending = true;
                    pendingRow = row;
                    pendingColumn = column;
                    break;
                case 1:
                    cells.put(row, column, data[8] ? "TRUE" : "FALSE");
                    break;
                case 2:
                    cells.put(row, column, errorText(std::uint8_t(data[8])));
                    break;
                case 3: // an empty text
                    break;
                default:
                    if (cells.read(column))
                        refuseSheet(cells.where(row, column) + "的公式结果无法读取");
                }
            } else {
                double value = 0;
                std::memcpy(&value, data.data() + 6, sizeof value);
                cells.number(row, column, xf, value);
            }
            break;
        }
        case kBoolErr:
            cellHead(8, &row, &column, &xf);
            cells.put(row, column,
                      data[7]   ? errorText(std::uint8_t(data[6]))
                      : data[6] ? "TRUE"
                                : "FALSE");
            break;
        case kFilePass:
            refuse(kPasswordProtected);
        default:
            break;
        }
    }
    if (pending && cells.read(pendingColumn))
        refuseSheet(cells.where(pendingRow, pendingColumn) + "的公式的文字结果无法读取");
}

std::unique_ptr<Workbook> readBook(const std::string& path, int columns)
{
    std::error_code ec;
    if (std::filesystem::file_size(path, ec) > kMaxFileBytes && !ec)
        refuse(".xls文件太大（超过" + std::to_string(kMaxFileBytes >> 20) + "MB）");
    CompoundFile file;
    if (!file.open(path))
        refuse(".xls文件的结构已损坏");
    // An encrypted .xlsx is a compound file holding the encrypted package.
    if (file.has("EncryptionInfo") || file.has("EncryptedPackage"))
        refuse(kPasswordProtected);
    std::string stream;
    if (!file.stream("Workbook", &stream)) {
        if (file.has("Book"))
            refuse(kOldXlsFormat);
        refuse(".xls文件的结构已损坏");
    }
    const Globals globals = readGlobals(stream);
    auto book = std::make_unique<Workbook>(0);
    ReadBudget budget;
    std::set<std::uint32_t> offsets;
    std::uint64_t walked = 0;
    for (const BoundSheet& bound : globals.sheets) {
        Sheet& sheet = book->addSheet(bound.name);
        if (!bound.worksheet)
            continue; // a chart or macro sheet: no cells
        if (!offsets.insert(bound.offset).second)
            refuse(".xls文件中工作表“" + sheet.name() + "”的位置有误");
        try {
            readWorksheet(stream, globals, bound.offset, sheet, budget, &walked, columns);
        } catch (const SheetRefusal& refusal) {
            book->setSheetProblem(book->sheetCount(), refusal.why);
        }
    }
    if (book->sheetCount() == 0)
        book->addSheet("Sheet1");
    return book;
}

} // namespace

std::unique_ptr<Workbook> readXls(const std::string& path, std::string* error, int columns)
{
    return readRefusing([&] { return readBook(path, columns); }, error);
}

} // namespace office
