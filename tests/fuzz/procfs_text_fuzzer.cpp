// The texts of /proc: a process's stat, status, io and statm, /proc/stat, meminfo and vmstat lines, the
// memory pressure file and the socket tables. Every parser must refuse what it cannot read, never crash.

#include "fuzz_input.hpp"
#include "pv_proc_reader.hpp"
#include "sampling/kernel_text.hpp"
#include "sampling/live_system_sampler.hpp"
#include "sampling/memory_pressure_reader.hpp"
#include "temp_folder.hpp"

#include <cstdint>

using namespace pv;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // A private folder that lives as long as the harness process.
    static const test::TempFolder scratch("pv-fuzz");
    const auto text = fuzz::pieces(data, size, 2);
    const std::string_view whole(reinterpret_cast<const char*>(data), size);

    native::StatFields stat;
    if (native::parseStat(whole, stat) && !stat.name.empty()) {
        // The name is a view into the text.
        if (stat.name.data() < whole.data() ||
            stat.name.data() + stat.name.size() > whole.data() + whole.size())
            __builtin_trap();
    }
    native::StatusFields status;
    native::parseStatus(whole, status);
    native::IoFields io;
    native::parseIo(whole, io);
    std::uint64_t pages = 0;
    native::parseStatmResident(whole, pages);
    native::parseStatmAnonymous(whole, pages);
    std::uint64_t boot = 0;
    native::parseBootTime(whole, boot);
    native::lastComponent(whole);

    LiveSystemSampler::processorTicks(whole, false);
    LiveSystemSampler::processorTicks(whole, true);
    KernelText::unsignedValue(text[0]);
    KernelText::keyedValue(text[1], text[0]);
    KernelText::kibibyteBytes(text[1], text[0]);
    KernelText::kibibyteBytes(whole, "MemAvailable");
    MemoryPressureReader::level(whole);

    // The socket tables are read from files.
    scratch.write("net/tcp", text[0]);
    scratch.write("net/udp6", text[1]);
    const auto table = native::SocketTable::fromTextTables((scratch.path() / "net").string(), {});
    for (std::uint64_t inode = 0; inode < 4; ++inode)
        if (const auto* entry = table.find(inode)) {
            PVPort port{};
            native::SocketTable::describe(*entry, port);
        }
    return 0;
}
