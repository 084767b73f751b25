// What systemd's files and names say about a program: unit files (any user may write their own) with the
// program of their Exec lines and what they run, and the cgroup lines of /proc/PID/cgroup with the application unit names in
// them, which any program can choose when it starts itself in a scope. Every reader refuses what it cannot
// read, never crashes, and what it gives keeps the rules its users rely on.

#include "audits/launch_program.hpp"
#include "audits/systemd_unit_file.hpp"
#include "fuzz_input.hpp"
#include "platform/desktop_entry_index.hpp"
#include "process/app_unit.hpp"
#include "sampling/process_text_cache.hpp"
#include "temp_folder.hpp"

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <string>

using namespace pv;

namespace {

// A program name written so that the manager's quoting rules give it back as it is.
std::string quoted(const std::string& word) {
    std::string out = "\"";
    for (const char c : word) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + "\"";
}

bool plausibleId(const std::string& id) {
    if (id.empty() || id == "." || id == "..") return false;
    for (const char c : id)
        if (c == '/' || static_cast<unsigned char>(c) < 0x20 || c == 0x7f) return false;
    return true;
}

// An applications index holding one entry, for the rows' road from a cgroup text to an application.
const DesktopEntryIndex& applications() {
    static const test::TempFolder folder("pv-fuzz-apps");
    static const DesktopEntryIndex* index = [] {
        std::ofstream(folder.path() / "org.example.Editor.desktop") << "[Desktop Entry]\nName=Editor\n";
        auto* built = new DesktopEntryIndex({folder.path()});
        built->refresh();
        return built;
    }();
    return *index;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view whole(reinterpret_cast<const char*>(data), size);
    const auto piece = fuzz::pieces(data, size, 3);

    if (const auto unit = SystemdUnitFile::parse(whole)) {
        // Lines are what the manager reads: no value holds a line break.
        for (const char* key : {"ExecStart", "Description", "WantedBy"}) {
            if (const auto value = unit->value("Service", key); value && value->find('\n') != std::string::npos)
                __builtin_trap();
            for (const auto& value : unit->values("Install", key))
                if (value.empty() || value.find('\n') != std::string::npos) __builtin_trap();
        }
        if (const auto exec = unit->value("Service", "ExecStart")) SystemdUnitFile::commandProgram(*exec);
    }
    // A program taken from an Exec line, written back quoted, is taken again the same; it never holds a zero
    // byte (the manager refuses "\x00").
    if (const auto program = SystemdUnitFile::commandProgram(piece[0])) {
        if (program->empty() || program->find('\0') != std::string::npos) __builtin_trap();
        if (SystemdUnitFile::commandProgram(quoted(*program)) != program) __builtin_trap();
    }

    // A unit name names a desktop id that can be looked up as it is, never a path.
    for (const std::string_view text : {piece[1], whole})
        if (const auto unit = AppUnit::fromUnitName(text)) {
            if (!plausibleId(unit->desktopId)) __builtin_trap();
            if (unit->launcher && unit->launcher->empty()) __builtin_trap();
            if (const auto full = unit->idWithoutLauncher(); full && !full->ends_with(unit->desktopId))
                __builtin_trap();
        }
    if (const auto unit = AppUnit::fromCgroup(whole); unit && !plausibleId(unit->desktopId)) __builtin_trap();

    // The start-up check's road: the service a cgroup text names is one element of it, never a path, and an
    // autostart unit names an entry id that is no path either.
    for (const std::string_view text : {piece[1], whole})
        if (const auto service = AppUnit::serviceOf(text)) {
            if (!service->ends_with(".service") || service->find('/') != std::string::npos) __builtin_trap();
            if (const auto id = AppUnit::autostartEntryId(*service); id && !plausibleId(*id)) __builtin_trap();
        }
    if (const auto id = AppUnit::autostartEntryId(piece[1]); id && !plausibleId(*id)) __builtin_trap();

    // Every word of an Exec line, the program first as commandProgram takes it; what the line runs, seen
    // through env and an interpreter, is one of its words (a bare name is looked up nowhere here).
    if (const auto words = SystemdUnitFile::commandWords(piece[0])) {
        if (words->front() != SystemdUnitFile::commandProgram(piece[0])) __builtin_trap();
        if (const auto command = LaunchProgram::command(*words, {})) {
            if (std::find(words->begin(), words->end(), command->program) == words->end()) __builtin_trap();
            if (command->script && std::find(words->begin(), words->end(), *command->script) == words->end())
                __builtin_trap();
        }
    } else if (SystemdUnitFile::commandProgram(piece[0])) {
        __builtin_trap();
    }

    // The rows' road: a process's cgroup text, else its Flatpak record, names its application.
    ProcessTextCache cache;
    AppLookup lookup{.index = &applications(),
                     .generation = applications().generation(),
                     .flatpakInfo = [&](std::int32_t, std::string& out) {
                         out.assign(piece[2]);
                         return true;
                     }};
    const auto& texts = cache.texts({1, 1}, "name", "/bin/x", "/", {}, piece[1], lookup);
    if (texts.labels.appName && *texts.labels.appName != "Editor") __builtin_trap();
    cache.texts({2, 1}, "name", "/bin/x", "/", {}, whole.substr(0, AppUnit::maximumTextBytes + 1), lookup);
    cache.commit();
    return 0;
}
