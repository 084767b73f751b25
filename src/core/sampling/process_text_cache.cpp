/*
 * Keeps the display texts of processes from one pass to the next, so that names, labels and
 * application matches are worked out again only when their inputs change. During a pass texts()
 * moves each requested row from current_ to next_ and refreshes its stale parts. commit() ends the
 * pass: next_ becomes current_, and rows nobody asked for are dropped. The reference texts()
 * returns points into next_, so it must not be held past commit().
 */
#include "sampling/process_text_cache.hpp"

#include "sampling/app_membership.hpp"
#include "sampling/probe_text.hpp"

#include <algorithm>
#include <fmt/format.h>

namespace pv {
namespace {

// The start time tells a reused pid from its earlier owner. Search and sort must share this order.
bool before(const ProcessIdentity& a, const ProcessIdentity& b) {
    return a.pid != b.pid ? a.pid < b.pid : a.started < b.started;
}

std::string_view upToZero(std::string_view bytes) {
    return bytes.substr(0, bytes.find('\0'));
}

} // namespace

std::vector<std::string> ProcessTextCache::desktopIds(std::int32_t pid, std::string_view cgroup,
                                                      const Applications& applications, bool& flatpak) {
    return AppMembership::desktopIds(
        cgroup, [&](std::string& record) { return applications.flatpakInfo && applications.flatpakInfo(pid, record); },
        flatpak);
}

const ProcessTextCache::Texts& ProcessTextCache::texts(const ProcessIdentity& id, std::string_view name,
                                                       std::string_view executable,
                                                       std::string_view directory,
                                                       const AgentIdentity::ArgumentReader& arguments,
                                                       std::string_view cgroup, const Applications& applications) {
    name = upToZero(name);
    executable = upToZero(executable);
    directory = upToZero(directory);

    // The binary search relies on current_ being sorted and free of duplicates, as commit() leaves
    // it.
    const auto it = std::lower_bound(current_.begin(), current_.end(), id,
                                     [](const Item& item, const ProcessIdentity& key) { return before(item.id, key); });
    // A taken row has been moved from and its strings can't be relied on, so a repeated request in
    // the same pass starts with an empty row and derives everything again.
    if (it != current_.end() && it->id == id && !it->taken) {
        it->taken = true;
        next_.push_back(std::move(*it));
    } else {
        next_.emplace_back();
        next_.back().id = id;
    }
    Item& item = next_.back();
    item.taken = false;

    // Only a new row has an empty name, because the fallback below always fills one in.
    const bool program = item.texts.name.empty() || name != item.rawName || executable != item.rawExecutable;
    if (program) {
        item.rawName.assign(name);
        item.rawExecutable.assign(executable);
        // A task can clear its own name; the live rows still need something to show.
        item.texts.name = probeText(name);
        if (item.texts.name.empty()) item.texts.name = fmt::format("Process {}", id.pid);
        // Paths stay the bytes that name the files: they are opened, matched and compared, and cleaned only
        // where a line shows them.
        item.texts.executable.assign(executable);
        item.programLabels = LiveProcess::Labels::of(item.texts.executable, item.texts.name, arguments);
    }
    // Says whether the labels must be rebuilt. Besides a changed program there are three reasons:
    // matching was switched off after a lookup, so old application fields must go; the row was
    // never looked up or its cgroup changed, so ids are found anew; or only the generation
    // changed, so the same ids are matched again.
    bool app = program;
    if (!applications.enabled()) {
        app = app || item.appLooked;
        item.appLooked = false;
        item.desktopIds.clear();
        item.flatpak = false;
        item.rawCgroup.clear();
    } else if (!item.appLooked || cgroup != item.rawCgroup) {
        item.rawCgroup.assign(cgroup);
        item.desktopIds = desktopIds(id.pid, cgroup, applications, item.flatpak);
        item.appLooked = true;
        item.appGeneration = applications.generation;
        app = true;
    } else if (!item.desktopIds.empty() && item.appGeneration != applications.generation) {
        item.appGeneration = applications.generation;
        app = true;
    }
    if (app) {
        // Starting from the labels without application data keeps an earlier match from lingering.
        // The first id that has an entry wins.
        LiveProcess::Labels labels = item.programLabels;
        for (const std::string& desktopId : item.desktopIds) {
            const auto entry = applications.byId(desktopId);
            if (!entry) continue;
            labels.appPath = entry->path;
            // The entry's name is cleaned as it is read; its icon name is a lookup key and stays as written.
            labels.appName = entry->name;
            labels.appIcon = entry->icon.empty() ? std::nullopt : std::optional(entry->icon);
            labels.appId = entry->id;
            labels.appSource = item.flatpak ? LiveProcess::AppSource::flatpak : LiveProcess::AppSource::unit;
            break;
        }
        // The flag stays up until commit() or clear() lowers it, so it has to be read before
        // either.
        if (!item.desktopIds.empty() && !labels.appName) missedApplication_ = true;
        item.texts.labels = std::move(labels);
    }
    if (program || directory != item.rawDirectory) {
        item.rawDirectory.assign(directory);
        item.texts.directory.assign(directory);
    }
    return item.texts;
}

void ProcessTextCache::commit() {
    missedApplication_ = false;
    // A full pass asks in ascending order; a scoped pass in the order it was given, where a repeated
    // identity keeps its last texts.
    const auto order = [](const Item& a, const Item& b) { return before(a.id, b.id); };
    if (!std::is_sorted(next_.begin(), next_.end(), order)) std::stable_sort(next_.begin(), next_.end(), order);
    // Running over reversed iterators keeps the last of equal rows and packs the survivors at the
    // back. For A, B1, B2 that leaves A, B2 in the last two slots, and the erase removes the one
    // in front. The stable sort is what keeps B1 ahead of B2.
    const auto kept =
        std::unique(next_.rbegin(), next_.rend(), [](const Item& a, const Item& b) { return a.id == b.id; });
    next_.erase(next_.begin(), kept.base());
    current_.swap(next_);
    next_.clear();
}

void ProcessTextCache::clear() {
    missedApplication_ = false;
    current_.clear();
    next_.clear();
}

} // namespace pv
