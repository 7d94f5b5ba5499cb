#include "platform/office/BiffCells.h"

#include "platform/office/SheetFormat.h"
#include "platform/office/WorkbookReader.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <cstdio>
#include <fstream>
#include <iterator>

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
        std::uint32_t difat = u32(m_data, 0x44);
        for (std::uint32_t n = u32(m_data, 0x48); n > 0 && difat < kEndOfChain; --n) {
            const std::size_t at = sectorOffset(difat);
            if (at == 0 || fatSectors.size() > m_data.size() / 4)
                return false;
            const std::size_t perSector = m_sectorSize / 4 - 1;
            for (std::size_t i = 0; i < perSector; ++i) {
                const std::uint32_t s = u32(m_data, at + 4 * i);
                if (s != kFreeSector && s != kEndOfChain)
                    fatSectors.push_back(s);
            }
            difat = u32(m_data, at + 4 * perSector);
        }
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
        return m_directory.size() >= 128;
    }

    // The stream of a directory entry named `name` (ASCII); false when
    // there is none or it is damaged.
    bool stream(const std::string& name, std::string* out)
    {
        for (std::size_t at = 0; at + 128 <= m_directory.size(); at += 128) {
            const std::size_t length = u16(m_directory, at + 0x40);
            if (m_directory[at + 0x42] != 2 || length != 2 * (name.size() + 1))
                continue;
            bool same = true;
            for (std::size_t i = 0; i < name.size() && same; ++i)
                same = u16(m_directory, at + 2 * i) == std::uint8_t(name[i]);
            if (!same)
                continue;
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
    // Offset of a sector, 0 when it is not wholly inside the file.
    std::size_t sectorOffset(std::uint32_t sector) const
    {
        const std::uint64_t at = (std::uint64_t(sector) + 1) * m_sectorSize;
        return sector < kEndOfChain - 3 && at + m_sectorSize <= m_data.size() ? std::size_t(at)
                                                                               : 0;
    }

    template <typename Append>
    bool chain(const std::vector<std::uint32_t>& table, std::uint32_t start, std::string* out,
               Append&& append) const
    {
        out->clear();
        std::size_t steps = 0;
        for (std::uint32_t s = start; s != kEndOfChain; s = table[s]) {
            if (s >= table.size() || ++steps > table.size() || !append(s, out))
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
            if (u32(m_data, 0x3C) < kEndOfChain && !chain(m_fat, u32(m_data, 0x3C), &miniFat, whole))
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

void appendUtf8(std::string& out, std::uint32_t c)
{
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xC0 | (c >> 6));
        out += char(0x80 | (c & 0x3F));
    } else {
        out += char(0xE0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
}

// The text of a BIFF8 STRING record and its CONTINUE records; false when
// it is damaged.
bool stringResult(const std::vector<std::string>& parts, std::string* out)
{
    if (parts.empty() || parts[0].size() < 3)
        return false;
    const std::string& first = parts[0];
    std::size_t count = u16(first, 0);
    std::uint8_t flags = std::uint8_t(first[2]);
    std::size_t at = 3 + ((flags & 0x08) ? 2 : 0) + ((flags & 0x04) ? 4 : 0);
    std::size_t part = 0;
    std::uint16_t high = 0xD800;
    while (count > 0) {
        const std::string& data = parts[part];
        const std::size_t width = (flags & 0x01) ? 2 : 1;
        if (at + width > data.size()) {
            // The characters go on in the next CONTINUE, after its own flags.
            if (++part >= parts.size() || parts[part].empty())
                return false;
            flags = std::uint8_t(parts[part][0]);
            at = 1;
            continue;
        }
        std::uint32_t c = width == 2 ? u16(data, at) : std::uint8_t(data[at]);
        at += width;
        --count;
        if (c >= 0xD800 && c < 0xDC00) {
            high = std::uint16_t(c);
            continue;
        }
        if (c >= 0xDC00 && c < 0xE000)
            c = 0x10000 + ((std::uint32_t(high) - 0xD800) << 10) + (c - 0xDC00);
        if (c >= 0x10000) {
            out->push_back(char(0xF0 | (c >> 18)));
            out->push_back(char(0x80 | ((c >> 12) & 0x3F)));
            out->push_back(char(0x80 | ((c >> 6) & 0x3F)));
            out->push_back(char(0x80 | (c & 0x3F)));
        } else {
            appendUtf8(*out, c);
        }
        if (out->size() > 4 * kMaxCellText)
            return false;
    }
    return true;
}

} // namespace

bool readBiffFormulaCells(const std::string& path, std::vector<BiffCell>* cells,
                          std::string* error)
{
    auto fail = [error](const std::string& why) {
        if (error)
            *error = why;
        return false;
    };
    CompoundFile file;
    std::string stream;
    if (!file.open(path) || (!file.stream("Workbook", &stream) && !file.stream("Book", &stream)))
        return fail(".xls文件的结构已损坏");

    std::vector<std::uint32_t> sheetOffsets; // BOUNDSHEET, in the sheet list's order
    bool biff8 = true;
    int depth = 0;
    int sheet = -1;
    const BiffCell* pendingString = nullptr; // a formula whose text follows
    std::vector<std::string> stringParts;
    auto finishString = [&]() -> bool {
        if (!pendingString)
            return true;
        std::string text;
        if (!stringResult(stringParts, &text))
            return false;
        cells->back().text = std::move(text);
        pendingString = nullptr;
        stringParts.clear();
        return true;
    };
    for (std::size_t at = 0; at + 4 <= stream.size();) {
        const std::uint16_t type = u16(stream, at);
        const std::size_t length = u16(stream, at + 4 - 2);
        const std::size_t data = at + 4;
        if (data + length > stream.size())
            return fail(".xls文件的记录已损坏");
        const std::string record = stream.substr(data, length);
        const std::size_t here = at;
        at = data + length;
        if (pendingString) {
            // STRING (and its CONTINUE) after the formula, maybe after the
            // formula's shared, array or table record.
            if (type == 0x0207 || (type == 0x003C && !stringParts.empty())) {
                stringParts.push_back(record);
                continue;
            }
            if (stringParts.empty() && (type == 0x04BC || type == 0x0221 || type == 0x0236))
                continue;
            if (stringParts.empty() || !finishString())
                return fail(".xls文件中有公式的文字结果无法读取");
        }
        if (type == 0x0809 || type == 0x0409 || type == 0x0209 || type == 0x0009) { // BOF
            if (here == 0 && length >= 2)
                biff8 = u16(record, 0) == 0x0600;
            if (++depth == 1 && here != 0) {
                sheet = -1;
                for (std::size_t i = 0; i < sheetOffsets.size(); ++i)
                    if (sheetOffsets[i] == here)
                        sheet = int(i);
            }
            continue;
        }
        if (type == 0x000A) { // EOF
            depth = std::max(0, depth - 1);
            if (depth == 0)
                sheet = -1;
            continue;
        }
        if (type == 0x0085 && length >= 4 && here != 0 && sheet < 0 && depth == 1) {
            sheetOffsets.push_back(u32(record, 0)); // BOUNDSHEET
            continue;
        }
        if (sheet < 0 || depth != 1)
            continue;
        if (type == 0x0006 && length >= 14) { // FORMULA
            BiffCell cell{sheet, u16(record, 0), u16(record, 2), {}};
            if (std::uint8_t(record[12]) == 0xFF && std::uint8_t(record[13]) == 0xFF) {
                switch (std::uint8_t(record[6])) {
                case 0: // text, in the STRING record that follows
                    if (!biff8)
                        return fail(".xls文件（Excel 95格式）中有公式的文字结果无法读取");
                    cells->push_back(cell);
                    pendingString = &cells->back();
                    continue;
                case 1:
                    cell.text = record[8] ? "TRUE" : "FALSE";
                    break;
                case 2:
                    cell.text = errorText(std::uint8_t(record[8]));
                    break;
                case 3:
                    break;
                default:
                    return fail(".xls文件中有公式的结果无法读取");
                }
            } else {
                double value = 0;
                std::memcpy(&value, record.data() + 6, sizeof value);
                cell.text = numberText(value);
            }
            cells->push_back(std::move(cell));
        } else if (type == 0x0205 && length >= 8) { // BOOLERR
            const std::uint8_t value = std::uint8_t(record[6]);
            cells->push_back({sheet, u16(record, 0), u16(record, 2),
                              record[7] ? errorText(value) : value ? "TRUE" : "FALSE"});
        }
        if (cells->size() > std::size_t(kMaxReadCells))
            return fail("单元格超过" + std::to_string(kMaxReadCells) + "个");
    }
    if (pendingString && (stringParts.empty() || !finishString()))
        return fail(".xls文件中有公式的文字结果无法读取");
    return true;
}

} // namespace office
