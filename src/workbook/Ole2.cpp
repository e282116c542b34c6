/*
 * Reads a compound file through a caller-given random reader. The constructor takes the sector
 * size, the ids of the FAT sectors (from the header, then the DIFAT chain) and the directory
 * entries; after that everything only reads. readStream finds a stream by name and follows its
 * sectors through the FAT, or, below the mini cutoff, follows 64-byte mini sectors through the
 * mini FAT inside the root entry's stream. Sector n lies at byte (n + 1) << shift, because the
 * header takes the first slot, and every walk counts its steps against the number of sectors the
 * file can hold.
 */
#include "workbook/Ole2.h"

#include <algorithm>
#include <cstring>

namespace kalma {
namespace {

// Ids from this value up are chain ends and markers, not sectors, so every walk stops at them.
constexpr std::uint32_t kLastRegular = 0xFFFFFFFA;

std::uint32_t u32(const char* p) {
    const auto* b = reinterpret_cast<const unsigned char*>(p);
    // Little-endian. The top byte is widened before its shift of 24, which as an int would
    // overflow for bytes from 0x80 up.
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

CompoundFile::CompoundFile(RandomReader read, std::uint64_t fileSize)
    : read_(std::move(read)), fileSize_(fileSize) {
    char header[512];
    // A short file, a wrong signature or a sector shift other than 9 or 12 (512- or 4096-byte
    // sectors) leaves no entries, so readStream then finds nothing.
    if (!read_(0, header, sizeof header) || !hasOle2Signature(header)) return;
    shift_ = u16(header + 0x1E);
    if (shift_ != 9 && shift_ != 12) return;
    miniCutoff_ = u32(header + 0x38);
    miniFatStart_ = u32(header + 0x3C);
    const std::size_t sectorSize = std::size_t{1} << shift_;
    // The most sectors the file can hold; a chain longer than that must loop, so the walks stop
    // there.
    const std::uint64_t sectorCount = fileSize_ / sectorSize;

    // FAT sector ids: 109 in the header, the rest in the DIFAT chain.
    const std::uint32_t fatCount = u32(header + 0x2C);
    for (std::size_t i = 0; i < 109 && fatSectors_.size() < fatCount; ++i)
        fatSectors_.push_back(u32(header + 0x4C + 4 * i));
    std::vector<char> sector(sectorSize);
    std::uint32_t difat = u32(header + 0x44);
    for (std::uint64_t steps = 0;
         difat < kLastRegular && fatSectors_.size() < fatCount && steps < sectorCount; ++steps) {
        if (!read_((std::uint64_t{difat} + 1) << shift_, sector.data(), sectorSize)) break;
        // The last four bytes of a DIFAT sector link to the next one, so a 512-byte sector gives
        // 127 FAT sector ids, not 128.
        for (std::size_t i = 0; i + 1 < sectorSize / 4 && fatSectors_.size() < fatCount; ++i)
            fatSectors_.push_back(u32(sector.data() + 4 * i));
        difat = u32(sector.data() + sectorSize - 4);
    }

    std::uint32_t dir = u32(header + 0x30);
    for (std::uint64_t steps = 0; dir < kLastRegular && steps < sectorCount; ++steps) {
        if (!read_((std::uint64_t{dir} + 1) << shift_, sector.data(), sectorSize)) break;
        // Entries are 128 bytes, four to a 512-byte sector. Only storages, streams and the root
        // are kept. The name length counts its closing null, so 64 bytes give at most 31
        // characters, and each character outside ASCII reads as '?'.
        for (std::size_t e = 0; e + 128 <= sectorSize; e += 128) {
            const char* raw = sector.data() + e;
            const std::uint16_t nameBytes = u16(raw + 0x40);
            Entry entry;
            entry.type = static_cast<unsigned char>(raw[0x42]);
            if ((entry.type != 1 && entry.type != 2 && entry.type != 5) || nameBytes < 2 || nameBytes > 64)
                continue;
            for (std::size_t i = 0; i + 2 < nameBytes; i += 2) {
                const std::uint16_t ch = u16(raw + i);
                entry.name += ch < 0x80 ? static_cast<char>(ch) : '?';
            }
            entry.start = u32(raw + 0x74);
            // With 512-byte sectors only the low 32 bits of the size are read; with 4096-byte
            // sectors all 64.
            entry.size =
                shift_ == 9 ? u32(raw + 0x78) : u32(raw + 0x78) | (std::uint64_t{u32(raw + 0x7C)} << 32);
            entries_.push_back(std::move(entry));
        }
        std::uint32_t next = 0;
        if (!nextSector(dir, next)) break;
        dir = next;
    }
}

std::vector<std::string> CompoundFile::entryNames() const {
    std::vector<std::string> names;
    for (const Entry& e : entries_)
        if (e.type != 5) names.push_back(e.name);
    return names;
}

bool CompoundFile::nextSector(std::uint32_t sector, std::uint32_t& next) const {
    const std::size_t perSector = (std::size_t{1} << shift_) / 4;
    // With 512-byte sectors a FAT sector holds 128 ids, so the successor of sector 300 is at byte
    // 176 of the third FAT sector.
    const std::size_t fatIndex = sector / perSector;
    if (fatIndex >= fatSectors_.size() || fatSectors_[fatIndex] >= kLastRegular) return false;
    char entry[4];
    if (!read_(((std::uint64_t{fatSectors_[fatIndex]} + 1) << shift_) + (sector % perSector) * 4, entry, 4))
        return false;
    next = u32(entry);
    return true;
}

bool CompoundFile::readChain(std::uint32_t start, std::uint64_t size, std::string& out) const {
    const std::size_t sectorSize = std::size_t{1} << shift_;
    // A size beyond the file's is refused before anything is reserved.
    if (size > fileSize_) return false;
    out.clear();
    out.reserve(static_cast<std::size_t>(size));
    std::vector<char> sector(sectorSize);
    std::uint32_t s = start;
    for (std::uint64_t steps = 0; out.size() < size; ++steps) {
        if (s >= kLastRegular || steps > fileSize_ / sectorSize) return false;
        if (!read_((std::uint64_t{s} + 1) << shift_, sector.data(), sectorSize)) return false;
        // The last sector adds only what is left: a 1000-byte stream in 512-byte sectors takes 512
        // bytes, then 488.
        out.append(sector.data(),
                   static_cast<std::size_t>(std::min<std::uint64_t>(sectorSize, size - out.size())));
        if (out.size() < size && !nextSector(s, s)) return false;
    }
    return true;
}

std::optional<std::string> CompoundFile::readStream(const std::string& name, std::uint64_t maxBytes) const {
    const Entry* root = nullptr;
    const Entry* wanted = nullptr;
    for (const Entry& e : entries_) {
        // The first root and the first stream with that name are used; parent storages are not
        // compared, so a name matches at any depth.
        if (e.type == 5 && !root) root = &e;
        if (e.type == 2 && e.name == name && !wanted) wanted = &e;
    }
    if (!wanted || wanted->size > maxBytes || wanted->size > fileSize_) return std::nullopt;
    std::string out;
    if (wanted->size >= miniCutoff_) {
        if (!readChain(wanted->start, wanted->size, out)) return std::nullopt;
        return out;
    }
    // Small streams live in 64-byte sectors of the root's mini stream, chained by the mini FAT.
    std::string mini, miniFat;
    if (!root || !readChain(root->start, root->size, mini)) return std::nullopt;
    {
        const std::size_t sectorSize = std::size_t{1} << shift_;
        std::vector<char> sector(sectorSize);
        std::uint32_t s = miniFatStart_;
        // The mini FAT is gathered in whole sectors. A broken link ends it quietly, and a mini
        // sector id past its end is refused below.
        for (std::uint64_t steps = 0; s < kLastRegular && steps <= fileSize_ / sectorSize; ++steps) {
            if (!read_((std::uint64_t{s} + 1) << shift_, sector.data(), sectorSize)) return std::nullopt;
            miniFat.append(sector.data(), sectorSize);
            if (!nextSector(s, s)) break;
        }
    }
    std::uint32_t s = wanted->start;
    for (std::uint64_t steps = 0; out.size() < wanted->size; ++steps) {
        const std::uint64_t at = std::uint64_t{s} * 64;
        // Mini sector s lies at byte s * 64 of the root's stream, and its successor is the id at
        // byte s * 4 of the mini FAT; the steps cannot outnumber the mini sectors that stream
        // holds.
        if (s >= kLastRegular || steps > mini.size() / 64 || at + 64 > mini.size()) return std::nullopt;
        out.append(mini, static_cast<std::size_t>(at),
                   static_cast<std::size_t>(std::min<std::uint64_t>(64, wanted->size - out.size())));
        if (out.size() < wanted->size) {
            if (std::uint64_t{s} * 4 + 4 > miniFat.size()) return std::nullopt;
            s = u32(miniFat.data() + std::size_t{s} * 4);
        }
    }
    return out;
}

}  // namespace kalma
