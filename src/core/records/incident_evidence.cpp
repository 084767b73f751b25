/*
 * Cleans text that comes from outside and codes the foreground application, the user's mark, the
 * workloads and the context of a sample as JSON. Cleaning happens in the constructors that take
 * arguments, and FollowUpEvidence uses the same cleaner for its texts; the fromJson functions go
 * round those constructors. IncidentSampleEvidence holds the foreground and workload values, which
 * are coded by their own functions. A field written with putOptional is read with optional, the
 * others with put and require, and the two sides have to stay matched.
 */
#include "records/incident_evidence.hpp"

#include "common/text.hpp"

#include <algorithm>

namespace pv {
namespace {

// Takes an unsigned char because plain char may be signed: the byte 0xC3 would then be negative,
// pass the < 0x20 test and count as a control.
bool isControlByte(unsigned char c) {
    return c < 0x20 || c == 0x7F;
}

// A character goes when it starts with a line break or holds a C0 control or DEL anywhere. In valid UTF-8
// bytes below 0x80 never occur inside a longer sequence, so a byte test finds every such scalar.
bool dropsCharacter(std::string_view character) {
    // These are the UTF-8 forms of U+0085, U+2028 and U+2029. Their bytes are all 0x80 or above,
    // so the byte test below cannot find them; it does find U+000A to U+000D.
    if (character.starts_with("\xC2\x85") || character.starts_with("\xE2\x80\xA8") ||
        character.starts_with("\xE2\x80\xA9"))
        return true;
    return std::any_of(character.begin(), character.end(),
                       [](char c) { return isControlByte(static_cast<unsigned char>(c)); });
}

} // namespace

// Copies an ASCII text byte by byte; any other text is made valid UTF-8 first and then split into
// user-perceived characters. Both ways stop at 120 kept characters, and dropped ones do not count
// towards them: "a", tab, "b" gives "ab". An empty text counts as ASCII and gives an empty result.
std::string ForegroundEvidence::clean(std::string_view text) {
    const bool ascii =
        std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    std::string out;
    if (ascii) {
        // Plain ASCII needs no segmentation: every character is one byte except CR LF, which goes whole.
        out.reserve(std::min(text.size(), cleanedLength));
        for (char c : text) {
            // Each kept character is one byte here, so the size of the output is also the number
            // of characters kept.
            if (out.size() == cleanedLength) break;
            if (!isControlByte(static_cast<unsigned char>(c))) out += c;
        }
        return out;
    }
    // The loop below works on views into this string, so it has to stay alive and unchanged until
    // the loop ends.
    const std::string valid = text::validUtf8(text);
    // Segment a bounded run of characters at a time, so a long text of dropped characters costs no more
    // memory than a short one. A run ends on a character boundary of the whole text, and no segmentation
    // rule looks back across such a boundary, so the runs split exactly as the whole text would.
    constexpr std::size_t run = 256;
    std::string_view rest = valid;
    // Counted apart from out.size(), because a character can take several bytes: 120 times U+00E9
    // is 240 bytes but only 120 characters.
    std::size_t kept = 0;
    // A text of 300 tabs followed by U+00E9 takes two rounds: the first drops 256 tabs, the second
    // drops the other 44 and keeps the last character.
    while (kept < cleanedLength && !rest.empty()) {
        const std::string_view chunk = text::prefixGraphemes(rest, run);
        for (std::string_view character : text::graphemes(chunk)) {
            // The limit can be reached in the middle of a run, while the loop condition is tested
            // only between runs.
            if (kept == cleanedLength) break;
            if (dropsCharacter(character)) continue;
            out += character;
            ++kept;
        }
        // Moves on by the whole run in bytes, dropped characters included. The loop needs a
        // non-empty run from every non-empty rest, or it would not end.
        rest.remove_prefix(chunk.size());
    }
    return out;
}

// The conditional keeps an absent identifier absent instead of turning it into an empty text.
ForegroundEvidence::ForegroundEvidence(std::string_view name, std::optional<std::string_view> bundleID,
                                       Date observedAt)
    : name(clean(name)), bundleID(bundleID ? std::optional(clean(*bundleID)) : std::nullopt),
      observedAt(observedAt) {}

Json ForegroundEvidence::toJson() const {
    Json j = Json::object();
    json::put(j, "name", name);
    json::putOptional(j, "bundleID", bundleID);
    json::put(j, "observedAt", observedAt);
    return j;
}

ForegroundEvidence ForegroundEvidence::fromJson(const Json& j) {
    // Starting from a default value and assigning goes past the cleaning constructor, so a stored
    // name longer than 120 characters keeps its length.
    ForegroundEvidence e;
    e.name = json::require<std::string>(j, "name");
    e.bundleID = json::optional<std::string>(j, "bundleID");
    e.observedAt = json::require<Date>(j, "observedAt");
    return e;
}

// The stored texts of ReportedSymptom are short ASCII without control characters, so cleaning
// leaves them unchanged and displaySymptomText can still recognise them.
IncidentMarker::IncidentMarker(Date date, std::string_view symptom,
                               std::optional<ForegroundEvidence> foreground)
    : date(date), symptom(ForegroundEvidence::clean(symptom)), foreground(std::move(foreground)) {}

Json IncidentMarker::toJson() const {
    Json j = Json::object();
    json::put(j, "date", date);
    json::put(j, "symptom", symptom);
    json::putOptional(j, "foreground", foreground);
    return j;
}

IncidentMarker IncidentMarker::fromJson(const Json& j) {
    IncidentMarker m;
    m.date = json::require<Date>(j, "date");
    m.symptom = json::require<std::string>(j, "symptom");
    m.foreground = json::optional<ForegroundEvidence>(j, "foreground");
    return m;
}

Json WorkloadEvidence::toJson() const {
    Json j = Json::object();
    json::put(j, "id", id);
    json::put(j, "name", name);
    json::putOptional(j, "project", project);
    json::put(j, "association", association);
    // An absent value means that no member's processor use could be read, which is not the same as
    // a measured 0; footprintBytes is optional for the same reason.
    json::putOptional(j, "cpuCores", cpuCores);
    json::put(j, "residentBytes", residentBytes);
    json::putOptional(j, "footprintBytes", footprintBytes);
    json::putOptional(j, "readBytesPerSecond", readBytesPerSecond);
    json::putOptional(j, "writtenBytesPerSecond", writtenBytesPerSecond);
    json::put(j, "processCount", processCount);
    json::put(j, "cpuReadableCount", cpuReadableCount);
    json::put(j, "resourceReadableCount", resourceReadableCount);
    json::putOptional(j, "appID", appID);
    json::putOptional(j, "appName", appName);
    return j;
}

// The counts and the optional values are taken as stored; the rule that ties cpuCores to
// cpuReadableCount is not tested here.
WorkloadEvidence WorkloadEvidence::fromJson(const Json& j) {
    return WorkloadEvidence{
        .id = json::require<std::string>(j, "id"),
        .name = json::require<std::string>(j, "name"),
        .project = json::optional<std::string>(j, "project"),
        .association = json::require<std::string>(j, "association"),
        .cpuCores = json::optional<double>(j, "cpuCores"),
        .residentBytes = json::require<std::uint64_t>(j, "residentBytes"),
        .footprintBytes = json::optional<std::uint64_t>(j, "footprintBytes"),
        .readBytesPerSecond = json::optional<double>(j, "readBytesPerSecond"),
        .writtenBytesPerSecond = json::optional<double>(j, "writtenBytesPerSecond"),
        .processCount = json::require<std::int64_t>(j, "processCount"),
        .cpuReadableCount = json::require<std::int64_t>(j, "cpuReadableCount"),
        .resourceReadableCount = json::require<std::int64_t>(j, "resourceReadableCount"),
        .appID = json::optional<std::string>(j, "appID"),
        .appName = json::optional<std::string>(j, "appName"),
    };
}

Json IncidentSampleEvidence::toJson() const {
    Json j = Json::object();
    json::put(j, "logicalCPUs", logicalCPUs);
    json::put(j, "pressure", pressure);
    json::putOptional(j, "foreground", foreground);
    json::put(j, "workloads", workloads);
    json::put(j, "readableProcesses", readableProcesses);
    json::put(j, "unavailableProcesses", unavailableProcesses);
    json::put(j, "scanSeconds", scanSeconds);
    json::putOptional(j, "hardware", hardware);
    json::put(j, "newlyObservedProcesses", newlyObservedProcesses);
    json::put(j, "noLongerObservedProcesses", noLongerObservedProcesses);
    return j;
}

// The pressure is read as plain text, so a sample whose text is outside the level table still
// loads and pressureLevel() then answers none. The limit of 32 workloads is not applied on
// reading.
IncidentSampleEvidence IncidentSampleEvidence::fromJson(const Json& j) {
    return IncidentSampleEvidence{
        .logicalCPUs = json::require<std::int64_t>(j, "logicalCPUs"),
        .pressure = json::require<std::string>(j, "pressure"),
        .foreground = json::optional<ForegroundEvidence>(j, "foreground"),
        .workloads = json::require<std::vector<WorkloadEvidence>>(j, "workloads"),
        .readableProcesses = json::require<std::int64_t>(j, "readableProcesses"),
        .unavailableProcesses = json::require<std::int64_t>(j, "unavailableProcesses"),
        .scanSeconds = json::require<double>(j, "scanSeconds"),
        .hardware = json::optional<HardwareEvidence>(j, "hardware"),
        .newlyObservedProcesses = json::require<std::int64_t>(j, "newlyObservedProcesses"),
        .noLongerObservedProcesses = json::require<std::int64_t>(j, "noLongerObservedProcesses"),
    };
}

} // namespace pv
