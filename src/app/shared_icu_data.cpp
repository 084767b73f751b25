#include "shared_icu_data.hpp"

#include "common/icu_common_data.hpp"

#include <unicode/brkiter.h>
#include <unicode/udata.h>
#include <unicode/uversion.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>

#include <dlfcn.h>
#include <link.h>

// ICU's static code refers to its data by this symbol, and from code that is not position-independent: were
// the shared data library to define it, the linker would copy all 30 MB of it into the executable, and the
// loader would copy them again at every start. So the executable defines an empty common-data block of its
// own under that name, as ICU's own stub data library does, and the real data is handed over at start.
namespace {

struct EmptyCommonData {
    std::uint16_t headerSize;
    std::uint8_t magic1, magic2;
    UDataInfo info;
    char padding[8];
    std::uint32_t count, reserved;
    std::uint32_t entries[4];
};

} // namespace

extern "C" alignas(16) const EmptyCommonData U_ICUDATA_ENTRY_POINT = {
    32,
    0xda,
    0x27,
    {sizeof(UDataInfo), 0, U_IS_BIG_ENDIAN, U_CHARSET_FAMILY, sizeof(UChar), 0, {0x43, 0x6d, 0x6e, 0x44}, {1, 0, 0, 0},
     {0, 0, 0, 0}},
    {0, 0, 0, 0, 0, 0, 0, 0},
    0,
    0,
    {0, 0, 0, 0},
};

namespace pv {
namespace {

#define PV_ICU_TEXT_OF(x) #x
#define PV_ICU_TEXT(x) PV_ICU_TEXT_OF(x)
constexpr const char* libraryName = "libicudata.so." U_ICU_VERSION_SHORT;
constexpr const char* entryName = PV_ICU_TEXT(U_ICUDATA_ENTRY_POINT);

std::string unavailable(std::string_view reason) {
    return "PulseVorix: ICU data unavailable (" + std::string(reason) + "); text is handled by code point\n";
}

} // namespace

std::optional<std::string> SharedICUData::use() {
    // Never closed: ICU keeps pointing into it until the process ends.
    void* library = ::dlopen(libraryName, RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) return unavailable(std::string(libraryName) + " could not be opened");
    const void* data = ::dlsym(library, entryName);
    // The block's size is its symbol's, so that checking it never reads past it.
    Dl_info where{};
    void* entry = nullptr;
    if (data == nullptr || ::dladdr1(data, &where, &entry, RTLD_DL_SYMENT) == 0 || entry == nullptr)
        return unavailable(std::string(libraryName) + " holds no ICU data");
    const auto* symbol = static_cast<const ElfW(Sym)*>(entry);
    if (!ICUCommonData::isThisVersion({static_cast<const std::byte*>(data), symbol->st_size}))
        return unavailable(std::string(libraryName) + " holds data of another ICU version");
    UErrorCode status = U_ZERO_ERROR;
    udata_setCommonData(data, &status);
    if (U_FAILURE(status)) return unavailable(std::string("ICU refused its data: ") + u_errorName(status));
    const std::unique_ptr<icu::BreakIterator> probe(
        icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    if (U_FAILURE(status) || probe == nullptr)
        return unavailable(std::string("ICU found no character rules in its data: ") + u_errorName(status));
    return std::nullopt;
}

} // namespace pv
