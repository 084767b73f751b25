#include "shared_icu_data.hpp"

#include <unicode/udata.h>
#include <unicode/uversion.h>

#include <cstdint>
#include <dlfcn.h>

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

} // namespace

void SharedICUData::use() {
    // Never closed: ICU keeps pointing into it until the process ends.
    void* library = ::dlopen(libraryName, RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) return;
    const void* data = ::dlsym(library, entryName);
    if (data == nullptr) return;
    UErrorCode status = U_ZERO_ERROR;
    udata_setCommonData(data, &status);
}

} // namespace pv
