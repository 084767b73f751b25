#include "common/icu_common_data.hpp"

#include <unicode/udata.h>
#include <unicode/utypes.h>

#include <cstdint>
#include <cstring>
#include <string_view>

namespace pv {
namespace {

// What every ICU data block starts with: its header's size, two magic bytes, and a UDataInfo.
constexpr std::size_t magicBytes = 4;
constexpr std::uint8_t magic1 = 0xda, magic2 = 0x27;
constexpr std::uint8_t commonFormat[4] = {'C', 'm', 'n', 'D'};
// A table of contents entry: the offsets of the item's name and of its data, from the table's start.
constexpr std::size_t entryBytes = 8;

template <class T> T read(std::span<const std::byte> block, std::size_t at) {
    T value;
    std::memcpy(&value, block.data() + at, sizeof value);
    return value;
}

} // namespace

bool ICUCommonData::isThisVersion(std::span<const std::byte> block) {
    if (block.size() < magicBytes + sizeof(UDataInfo)) return false;
    const auto headerSize = read<std::uint16_t>(block, 0);
    if (read<std::uint8_t>(block, 2) != magic1 || read<std::uint8_t>(block, 3) != magic2) return false;
    if (headerSize < magicBytes + sizeof(UDataInfo) || headerSize > block.size()) return false;
    const auto info = read<UDataInfo>(block, magicBytes);
    if (info.size < sizeof(UDataInfo) || info.isBigEndian != U_IS_BIG_ENDIAN || info.charsetFamily != U_CHARSET_FAMILY ||
        std::memcmp(info.dataFormat, commonFormat, sizeof commonFormat) != 0 || info.formatVersion[0] != 1)
        return false;

    const std::span<const std::byte> table = block.subspan(headerSize);
    if (table.size() < sizeof(std::uint32_t)) return false;
    const auto count = read<std::uint32_t>(table, 0);
    if (count == 0 || count > (table.size() - sizeof(std::uint32_t)) / entryBytes) return false;
    const auto nameAt = read<std::uint32_t>(table, sizeof(std::uint32_t));
    constexpr std::string_view package = U_ICUDATA_NAME "/";
    if (nameAt >= table.size() || table.size() - nameAt < package.size()) return false;
    return std::memcmp(table.data() + nameAt, package.data(), package.size()) == 0;
}

} // namespace pv
