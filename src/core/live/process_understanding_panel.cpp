/*
 * Builds the text of a process panel and keeps the state of its two checks. The static builders
 * turn a process or a finished check's result into plain strings and hold nothing between calls.
 * ProcessUnderstandingState holds the latest results: validations carry a request number so that
 * late answers can be dropped, while a startup inspection has just a running flag. The button
 * titles follow from those flags.
 */
#include "live/process_understanding_panel.hpp"

#include "audits/app_access_audit.hpp"
#include "common/date_text.hpp"
#include "common/display_format.hpp"
#include "knowledge/process_understanding_texts.hpp"
#include "process/process_understanding.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

namespace pv {
namespace {

// Style::none for the date part leaves just the time, to the second in the medium style.
std::string timeOfDay(Date date) {
    return date_text::format(date, date_text::Style::none, date_text::Style::medium, date_text::currentTimeLocale());
}

} // namespace

ProcessUnderstandingPanel::Explanation ProcessUnderstandingPanel::explanation(const LiveProcess& process) {
    Explanation out;
    // A catalogue entry wins over the general explanation. This branch returns with the note
    // empty, because the caveat is already joined to the source line.
    if (const auto& entry = process.catalog()) {
        out.catalogued = true;
        out.category = std::string(entry->category);
        out.role = std::string(entry->role);
        out.text = entry->source() + std::string(catalogNote);
        return out;
    }
    out.text = ProcessUnderstandingTexts::explanation(process);
    // The source is asked for only when the process is in a desktop app; otherwise it stays empty
    // and the path note is chosen below.
    const auto source = process.inDesktopApp() ? process.appSource() : std::nullopt;
    // The empty case has to come first, since the next test dereferences the optional.
    out.note = std::string(!source                                    ? pathSourceNote
                           : *source == LiveProcess::AppSource::flatpak ? flatpakSourceNote
                                                                        : unitSourceNote);
    return out;
}

std::optional<ProcessUnderstandingPanel::Ancestor> ProcessUnderstandingPanel::ancestor(const LiveProcess& process,
                                                                                      const LiveProcess* ancestor) {
    // An app of the process's own makes the ancestor irrelevant. The null test precedes the
    // appPath call on the pointer, so a process without a known ancestor may pass null.
    if (process.appPath() || !ancestor || !ancestor->appPath()) return std::nullopt;
    return Ancestor{std::string(ancestorPrefix) + ancestor->appDisplayName(),
                    fmt::format("PID {}{}", ancestor->id().pid, ancestorNote)};
}

std::int64_t ProcessUnderstandingPanel::milliseconds(double seconds) {
    const double ms = seconds * 1000;
    // The upper bound is 2^63, the first double too large for the result type; casting it or
    // anything above would be undefined. A duration of 0.0129 s becomes 12.9 and is cut to 12.
    if (!std::isfinite(ms) || ms < 0 || ms >= 9223372036854775808.0) return 0;
    return static_cast<std::int64_t>(ms);
}

ProcessUnderstandingPanel::Validation ProcessUnderstandingPanel::validation(const ProcessCodeIdentity& identity,
                                                                          std::optional<LiveProcess::AppSource> appSource) {
    Validation out;
    out.title = std::string(ProcessCodeIdentity::title(identity.status));
    if (identity.team) out.team = std::string(teamPrefix) + *identity.team;
    out.identifier = identity.identifier;
    out.note = std::string(identity.status == ProcessCodeIdentity::Status::unavailable ? unavailableNote : validNote);
    // The app source changes this closing sentence and nothing else in the result. Each variant
    // starts with " ms", so it must directly follow the number in the format below.
    const std::string_view note = !appSource                                    ? validationDetailsNote
                                  : *appSource == LiveProcess::AppSource::flatpak ? flatpakValidationDetailsNote
                                                                                  : unitValidationDetailsNote;
    out.details = fmt::format("Checked {} \u00b7 {}{}", timeOfDay(identity.date), milliseconds(identity.seconds), note);
    return out;
}

ProcessUnderstandingPanel::Startup ProcessUnderstandingPanel::startup(const ProcessMetadata& metadata) {
    Startup out;
    // One test drives both the headline and the no-match note, so the two cannot contradict each
    // other.
    const bool found = !metadata.policies.empty();
    out.headline = std::string(found ? configuredAndRunning : runningWithoutPolicy);
    out.policiesTitle = "Matching launch files \u00b7 " +
                        display::counted(metadata.policies.size(), matchSingular, matchPlural);
    out.policies = metadata.policies;
    if (!found) out.noPolicy = std::string(noPolicyNote);
    // Masked units are named only where there are some: most scans meet none.
    const std::string masked =
        metadata.masked > 0
            ? " \u00b7 " + display::counted(static_cast<std::uint64_t>(metadata.masked), maskedUnit, maskedUnits)
            : std::string();
    // Negative counts are raised to 0 before the cast, because -1 as an unsigned 64-bit value
    // would print as an enormous number. The masked part brings its own leading separator, so an
    // empty string leaves no stray dot.
    out.checked = fmt::format("Checked {} \u00b7 {}{}{} \u00b7 {} ms",
                              display::counted(static_cast<std::uint64_t>(std::max(metadata.checked, 0)), checkedFile,
                                               checkedFiles),
                              display::counted(static_cast<std::uint64_t>(std::max(metadata.skipped, 0)),
                                               unavailableEntry, unavailableEntries),
                              masked, metadata.limited ? " \u00b7 scan limit reached" : "",
                              milliseconds(metadata.seconds));
    // The counts in the grouping the rest of the sentence is written in.
    const auto count = [](std::int64_t n) { return display::localizedFixed(static_cast<double>(n), 0, "en_US"); };
    // With fmt::runtime the placeholders are not checked at compile time: limitsNote has four,
    // filled in this order, and one argument too few would throw when the text is built. The two
    // byte limits are divided by 1024 to match the KiB in the wording.
    out.coverage = "Checked " + timeOfDay(metadata.date) + std::string(coverageNote) +
                   fmt::format(fmt::runtime(limitsNote), count(AppAccessAuditReader::maxStartupFilesRead),
                               count(AppAccessAuditReader::maxExaminedEntries),
                               AppAccessAuditReader::maxUnitFileBytes / 1024, DesktopEntry::maximumBytes / 1024) +
                   std::string(foldersNote);
    // The comma goes before every folder except the first, so two folders read "a, b" and the full
    // stop is added afterwards.
    for (std::size_t i = 0; i < metadata.folders.size(); ++i)
        out.coverage += (i ? ", " : "") + metadata.folders[i];
    out.coverage += metadata.folders.empty() ? "none." : ".";
    return out;
}

std::string_view ProcessUnderstandingPanel::validationButton(bool validating) {
    return validating ? validatingTitle : validateTitle;
}

std::string_view ProcessUnderstandingPanel::startupButton(bool inspecting, bool hasResult) {
    // A running inspection takes precedence over an earlier result, so a recheck also shows the
    // inspecting title.
    if (inspecting) return inspectingTitle;
    return hasResult ? recheckTitle : inspectTitle;
}

std::uint64_t ProcessUnderstandingState::requestValidation() {
    validating_ = true;
    // Incrementing first makes the first request 1, which keeps 0 free to mean that none was made.
    return ++validationRequest_;
}

bool ProcessUnderstandingState::finishValidation(std::uint64_t request, ProcessCodeIdentity identity) {
    // Zero is refused explicitly because it would equal the counter before any request. If 1 and 2
    // are both pending, the answer to 1 changes nothing and the state stays validating until 2
    // arrives.
    if (request == 0 || request != validationRequest_) return false;
    identity_ = std::move(identity);
    validating_ = false;
    return true;
}

void ProcessUnderstandingState::beginInspection() {
    // The previous metadata is left in place, so it can still be shown while the new scan runs.
    inspecting_ = true;
}

void ProcessUnderstandingState::finishInspection(ProcessMetadata metadata) {
    metadata_ = std::move(metadata);
    inspecting_ = false;
}

} // namespace pv
