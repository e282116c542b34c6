#include "workbook/Ole2.h"

#include <cstring>

namespace kalma {
namespace {

constexpr std::uint32_t kEndOfChain = 0xFFFFFFFE;
constexpr std::uint32_t kLastRegular = 0xFFFFFFFA;

std::uint32_t u32(const char* p) {
    const auto* b = reinterpret_cast<const unsigned char*>(p);
    return b[0] | (b[1] << 8) | (b[2] << 16) | (static_cast<std::uint32_t>(b[3]) << 24);
}
std::uint16_t u16(const char* p) {
    const auto* b = reinterpret_cast<const unsigned char*>(p);
    return static_cast<std::uint16_t>(b[0] | (b[1] << 8));
}

}  // namespace

bool hasOle2Signature(const char* first8) {
    static const unsigned char sig[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
    return std::memcmp(first8, sig, 8) == 0;
}

std::vector<std::string> ole2EntryNames(const RandomReader& read, std::uint64_t fileSize) {
    std::vector<std::string> names;
    char header[512];
    if (!read(0, header, sizeof header) || !hasOle2Signature(header)) return names;
    const unsigned shift = u16(header + 0x1E);
    if (shift != 9 && shift != 12) return names;
    const std::size_t sectorSize = std::size_t{1} << shift;
    const std::uint64_t sectorCount = fileSize / sectorSize;
    auto sectorOffset = [&](std::uint32_t s) { return (std::uint64_t{s} + 1) << shift; };

    // FAT sector ids: 109 in the header, the rest in the DIFAT chain. Every walk is bounded by the file.
    std::vector<std::uint32_t> fatSectors;
    const std::uint32_t fatCount = u32(header + 0x2C);
    for (int i = 0; i < 109 && fatSectors.size() < fatCount; ++i)
        fatSectors.push_back(u32(header + 0x4C + 4 * i));
    std::vector<char> sector(sectorSize);
    std::uint32_t difat = u32(header + 0x44);
    for (std::uint64_t steps = 0; difat < kLastRegular && fatSectors.size() < fatCount && steps < sectorCount;
         ++steps) {
        if (!read(sectorOffset(difat), sector.data(), sectorSize)) return names;
        for (std::size_t i = 0; i + 1 < sectorSize / 4 && fatSectors.size() < fatCount; ++i)
            fatSectors.push_back(u32(sector.data() + 4 * i));
        difat = u32(sector.data() + sectorSize - 4);
    }
    auto nextInChain = [&](std::uint32_t s, std::uint32_t& next) {
        const std::size_t perSector = sectorSize / 4;
        const std::size_t fatIndex = s / perSector;
        if (fatIndex >= fatSectors.size()) return false;
        char entry[4];
        if (!read(sectorOffset(fatSectors[fatIndex]) + (s % perSector) * 4, entry, 4)) return false;
        next = u32(entry);
        return true;
    };

    std::uint32_t dir = u32(header + 0x30);
    for (std::uint64_t steps = 0; dir < kLastRegular && steps < sectorCount; ++steps) {
        if (!read(sectorOffset(dir), sector.data(), sectorSize)) break;
        for (std::size_t e = 0; e + 128 <= sectorSize; e += 128) {
            const char* entry = sector.data() + e;
            const std::uint16_t nameBytes = u16(entry + 0x40);
            const char type = entry[0x42];
            if ((type != 1 && type != 2) || nameBytes < 2 || nameBytes > 64) continue;
            std::string name;
            for (std::size_t i = 0; i + 2 < nameBytes; i += 2) {
                const std::uint16_t ch = u16(entry + i);
                name += ch < 0x80 ? static_cast<char>(ch) : '?';
            }
            names.push_back(name);
        }
        std::uint32_t next = kEndOfChain;
        if (!nextInChain(dir, next)) break;
        dir = next;
    }
    return names;
}

}  // namespace kalma
