// The key files of installed applications, which any package, any Flatpak app and the user's own folders
// may hold: desktop entries (and their Exec lines and the ids their paths give), a Flatpak app's "metadata"
// and a Flatpak instance's ".flatpak-info". Every reader refuses what it cannot read, never crashes, and
// what it gives keeps the rules its users rely on. The search for an id (which any process names through its
// unit) runs over a small applications folder with links back up and across, and keeps to its budget.

#include "audits/app_access_areas.hpp"
#include "audits/flatpak_metadata.hpp"
#include "common/text.hpp"
#include "fuzz_input.hpp"
#include "platform/desktop_entry.hpp"
#include "temp_folder.hpp"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

using namespace pv;

namespace {

// An argument written so that the desktop-entry rules give it back as it is.
std::string quoted(const std::string& argument) {
    std::string out = "\"";
    for (const char c : argument) {
        if (c == '"' || c == '\\') out += '\\';
        if (c == '%') out += '%';
        out += c;
    }
    return out + "\"";
}

namespace fs = std::filesystem;

// An applications folder with entries at the top and two levels down, links "a" and "a-a" back up to it
// and "l" across to a subfolder, made once per run.
const fs::path& applications() {
    static const test::TempFolder temp{"pv-fuzz-ids"};
    static const fs::path folder = [] {
        const fs::path top = temp.path() / "applications";
        for (const char* file : {"org.example.Demo.desktop", "a-b.desktop", "b/c-d.desktop", "b/c/d.desktop",
                                 "b/c/a-a.desktop", "k-a/x.desktop"}) {
            fs::create_directories((top / file).parent_path());
            std::ofstream(top / file) << "[Desktop Entry]\nName=X\n";
        }
        fs::create_directory_symlink(".", top / "a");
        fs::create_directory_symlink(".", top / "a-a");
        fs::create_directory_symlink("b/c", top / "l");
        return top;
    }();
    return folder;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view whole(reinterpret_cast<const char*>(data), size);
    const auto piece = fuzz::pieces(data, size, 3);

    if (const auto entry = DesktopEntry::parse(whole)) {
        if (!text::isValidUtf8(entry->name)) __builtin_trap();
        if (const auto program = entry->program(); program && program->empty()) __builtin_trap();
    }
    // Exec= split into arguments, and those arguments written back and split again, give the same.
    if (const auto arguments = DesktopEntry::arguments(piece[0])) {
        if (arguments->empty()) __builtin_trap();
        std::string line;
        for (const auto& argument : *arguments)
            line += (line.empty() ? "" : " ") + quoted(argument);
        if (DesktopEntry::arguments(line) != arguments) __builtin_trap();
    }
    // An id from a path is always one that can name an entry.
    if (const auto id = DesktopId::fromRelativePath(piece[1]); id && !DesktopId::isValid(*id)) __builtin_trap();

    // The search for an id keeps to its budget, and what it finds lies below the folder at a path that gives
    // back the same id.
    DesktopId::Budget budget{.calls = piece[0].size() % 2 == 0 ? DesktopId::maximumCallsPerId : piece[0].size() % 64};
    const std::size_t granted = budget.calls;
    if (const auto file = DesktopId::find(applications(), piece[2], budget)) {
        if (budget.exhausted || !DesktopId::isValid(piece[2])) __builtin_trap();
        const auto relative = file->lexically_relative(applications()).string();
        if (relative.starts_with("..") || DesktopId::fromRelativePath(relative) != piece[2]) __builtin_trap();
    }
    if (budget.calls > granted || (budget.exhausted && budget.calls != 0)) __builtin_trap();

    // A Flatpak instance record names its app; a well-formed app id can never lead out of the folder it is
    // joined to.
    if (const auto name = DesktopEntry::groupValue(whole, "Application", "name");
        name && FlatpakMetadata::isAppID(*name)) {
        if (name->find('/') != std::string::npos || name->find("..") != std::string::npos || name->front() == '.')
            __builtin_trap();
        const auto path = FlatpakMetadata::metadataPath("/x/exports/share/applications", *name);
        if (!path || *path != "/x/app/" + *name + "/current/active/metadata") __builtin_trap();
    }
    DesktopEntry::groupValue(piece[0], piece[1], piece[2]);

    // An app's metadata declares known areas only, each once, in order.
    const auto areas = FlatpakMetadata::declaredAreas(
        [&](std::string_view group, std::string_view key) { return DesktopEntry::groupValue(whole, group, key); });
    for (std::size_t i = 0; i < areas.size(); ++i) {
        const AppAccessArea* known = AppAccessArea::find(areas[i]);
        if (known == nullptr || known->source != AppAccessArea::Source::flatpakContext) __builtin_trap();
        if (std::find(areas.begin() + static_cast<std::ptrdiff_t>(i) + 1, areas.end(), areas[i]) != areas.end())
            __builtin_trap();
    }
    // Its declared permissions, as the app's pane lists them: bounded in number and length.
    const auto permissions = FlatpakMetadata::permissions(
        [&](std::string_view group, std::string_view key) { return DesktopEntry::groupValue(whole, group, key); });
    if (permissions.size() > FlatpakMetadata::maxPermissions) __builtin_trap();
    for (const auto& permission : permissions)
        if (permission.size() > 16 + 4 * FlatpakMetadata::maxValueBytes) __builtin_trap();
    return 0;
}
