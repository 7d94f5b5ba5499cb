#include "calendar/PackedTable.h"

#include <zlib.h>

namespace zongpu::calendar
{

namespace
{

unsigned readLittleEndian(const unsigned char* p)
{
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<unsigned>(p[3]) << 24);
}

void appendLittleEndian(std::string& out, unsigned v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

} // namespace

std::string unpackTable(const PackedTable& table)
{
    if (table.data == nullptr || table.size < 8 || readLittleEndian(table.data) != kPackedMagic)
        return {};
    const unsigned length = readLittleEndian(table.data + 4);
    std::string text(length, '\0');
    uLongf produced = length;
    const int rc = uncompress(reinterpret_cast<Bytef*>(text.data()), &produced, table.data + 8,
                              static_cast<uLong>(table.size - 8));
    if (rc != Z_OK || produced != length)
        return {};
    return text;
}

std::string packTable(std::string_view text)
{
    uLongf size = compressBound(static_cast<uLong>(text.size()));
    std::string stream(size, '\0');
    compress2(reinterpret_cast<Bytef*>(stream.data()), &size,
              reinterpret_cast<const Bytef*>(text.data()), static_cast<uLong>(text.size()),
              Z_BEST_COMPRESSION);
    stream.resize(size);
    std::string out;
    appendLittleEndian(out, kPackedMagic);
    appendLittleEndian(out, static_cast<unsigned>(text.size()));
    return out + stream;
}

} // namespace zongpu::calendar
