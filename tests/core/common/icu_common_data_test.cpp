// The check of ICU's common data before it is handed over: this machine's data library passes; a block
// whose items are another version's, or whose header or table is wrong or cut short, does not.

#include "common/icu_common_data.hpp"

#include <gtest/gtest.h>

#include <unicode/udata.h>
#include <unicode/uvernum.h>

#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include <dlfcn.h>
#include <link.h>

namespace pv {
namespace {

// A common-data block with one item named `name`.
std::vector<std::byte> block(const std::string& name) {
    // 32 bytes of header, 4 for the item count, 8 for one table entry of two offsets, then the
    // name and its closing zero. The vector starts zeroed, so padding and terminator need no
    // write.
    std::vector<std::byte> out(32 + 4 + 8 + name.size() + 1);
    const std::uint16_t headerSize = 32;
    std::memcpy(out.data(), &headerSize, 2);
    out[2] = std::byte{0xda};
    out[3] = std::byte{0x27};
    // Describes the block in this build's own byte order, character set and UChar size. It takes
    // 20 bytes from offset 4, so zeros fill 24 to 31.
    UDataInfo info{sizeof(UDataInfo), 0, U_IS_BIG_ENDIAN, U_CHARSET_FAMILY, sizeof(UChar), 0, {'C', 'm', 'n', 'D'},
                   {1, 0, 0, 0}, {0, 0, 0, 0}};
    std::memcpy(out.data() + 4, &info, sizeof info);
    // The count, then the offsets of the name and the data, both measured from the table's start.
    // The name follows the 12 table bytes, so it lies at 32 + 12 = 44 in the block; a 24-character
    // name puts the data at 37.
    const std::uint32_t table[3] = {1, 12, 12 + static_cast<std::uint32_t>(name.size()) + 1};
    std::memcpy(out.data() + 32, table, sizeof table);
    std::memcpy(out.data() + 44, name.data(), name.size());
    return out;
}

TEST(ICUCommonData, TakesThisVersionsBlockOnly) {
    const std::string ours = U_ICUDATA_NAME "/brkitr/char.brk";
    // Only the major version differs; the type letter and the item path stay the same.
    const std::string other = "icudt" + std::to_string(U_ICU_VERSION_MAJOR_NUM - 1) + U_ICUDATA_TYPE_LETTER "/brkitr/char.brk";
    EXPECT_TRUE(ICUCommonData::isThisVersion(block(ours)));
    EXPECT_FALSE(ICUCommonData::isThisVersion(block(other)));

    // One byte to overwrite. Offsets written as 4 + n lie in the UDataInfo, 32 to 35 hold the item
    // count and 36 begins the name offset.
    struct Damage {
        const char* what;
        std::size_t at;
        std::uint8_t value;
    };
    for (const Damage& d : {Damage{"magic", 2, 0}, Damage{"header size beyond the block", 1, 0xff},
                            Damage{"format", 4 + 8, 'X'}, Damage{"format version", 4 + 12, 2},
                            Damage{"byte order", 4 + 4, !U_IS_BIG_ENDIAN}, Damage{"no items", 32, 0},
                            Damage{"items beyond the block", 35, 0x7f}, Damage{"name beyond the block", 36, 0xf0}}) {
        // A fresh block each time, so one wrong byte alone must cause the refusal.
        auto bytes = block(ours);
        bytes[d.at] = std::byte{d.value};
        EXPECT_FALSE(ICUCommonData::isThisVersion(bytes)) << d.what;
    }
    const auto whole = block(ours);
    // The cuts leave nothing, part of the header, part of the table and part of the name.
    for (const std::size_t cut : {std::size_t{0}, std::size_t{20}, std::size_t{40}, std::size_t{48}})
        EXPECT_FALSE(ICUCommonData::isThisVersion(std::span(whole).first(cut))) << cut;
}

TEST(ICUCommonData, TakesThisMachinesDataLibrary) {
    void* library = ::dlopen("libicudata.so." U_ICU_VERSION_SHORT, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr);
    const void* data = ::dlsym(library, "icudt" U_ICU_VERSION_SHORT "_dat");
    ASSERT_NE(data, nullptr);
    Dl_info where{};
    void* entry = nullptr;
    // dlsym gives only an address; the ELF symbol entry also holds the size, which bounds the
    // block for the check.
    ASSERT_NE(::dladdr1(data, &where, &entry, RTLD_DL_SYMENT), 0);
    ASSERT_NE(entry, nullptr);
    const auto* symbol = static_cast<const ElfW(Sym)*>(entry);
    EXPECT_TRUE(ICUCommonData::isThisVersion({static_cast<const std::byte*>(data), symbol->st_size}));
    ::dlclose(library);
}

} // namespace
} // namespace pv
