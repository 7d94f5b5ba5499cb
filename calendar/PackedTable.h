#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace zongpu::calendar
{

// A packed text: an 8-byte header of two little-endian 32-bit numbers, the
// magic 0x033E0F0D and the unpacked length, then a zlib stream.
struct PackedTable {
    const unsigned char* data = nullptr;
    std::size_t size = 0;
};

inline constexpr unsigned kPackedMagic = 0x033E0F0D;

// The unpacked UTF-8 text; empty when the header, the stream or the length
// does not check out.
std::string unpackTable(const PackedTable& table);

// Header and zlib stream of a text (the stored form of a PackedTable).
std::string packTable(std::string_view text);

} // namespace zongpu::calendar
