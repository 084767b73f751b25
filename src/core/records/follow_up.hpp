#pragma once

// A follow-up: after a declared change the user repeats the task that felt slow, and the new capture carries
// a compact copy of the first one together with what the user said. The choice enumerations store their
// display texts, so those texts are part of the file format.

#include "common/date.hpp"
#include "common/json.hpp"
#include "records/system_sample.hpp"

#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace pv {

struct DiagnosticCapture;

// The symptom picked when marking a slow moment.
enum class ReportedSymptom { wholeMac, typing, switching, scrolling, beachball, fans };

template <> struct JsonEnumTable<ReportedSymptom> {
    using S = ReportedSymptom;
    static constexpr std::array entries{
        std::pair{S::wholeMac, std::string_view("Whole Mac felt slow")},
        std::pair{S::typing, std::string_view("Typing lag")},
        std::pair{S::switching, std::string_view("App switching lag")},
        std::pair{S::scrolling, std::string_view("Scrolling stalls")},
        std::pair{S::beachball, std::string_view("Beachballs")},
        std::pair{S::fans, std::string_view("Loud fans")},
    };
};

// Each enumeration's cases in declaration order (the order of every picker): enumCases<ReportedSymptom>().
// Stored form: enumText(); from text: enumFromText<...>() (empty for an unknown text). Shown: displayText(),
// which is the stored text except where that names the Mac.

// What the user did between the two captures.
enum class ReportedChange { none, waited, paused, quit, cooled, other };

template <> struct JsonEnumTable<ReportedChange> {
    using C = ReportedChange;
    static constexpr std::array entries{
        std::pair{C::none, std::string_view("No change \u2014 repeat the task")},
        std::pair{C::waited, std::string_view("Waited for background work")},
        std::pair{C::paused, std::string_view("Paused a workload myself")},
        std::pair{C::quit, std::string_view("Quit an app myself")},
        std::pair{C::cooled, std::string_view("Let the Mac cool")},
        std::pair{C::other, std::string_view("Another change")},
    };
};

// How the repeated task felt.
enum class ReportedOutcome { notAssessed, better, same, worse, notReproduced };

template <> struct JsonEnumTable<ReportedOutcome> {
    using O = ReportedOutcome;
    static constexpr std::array entries{
        std::pair{O::notAssessed, std::string_view("Not assessed")},
        std::pair{O::better, std::string_view("Felt better")},
        std::pair{O::same, std::string_view("Felt the same")},
        std::pair{O::worse, std::string_view("Felt worse")},
        std::pair{O::notReproduced, std::string_view("Could not repeat the symptom")},
    };
};

// The wording a person sees for a stored choice; files keep the stored text.
std::string_view displayText(ReportedSymptom symptom);
std::string_view displayText(ReportedChange change);
std::string_view displayText(ReportedOutcome outcome);
// The wording of a marker's stored symptom: a ReportedSymptom's display text, or the stored text itself.
std::string_view displaySymptomText(std::string_view stored);

// The compact copy of the first capture.
struct FollowUpBaseline {
    // Most samples the compaction keeps.
    static constexpr std::size_t maximumSamples = 64;

    // The later of the capture's start and its marker's date.
    Date startedAt{};
    Date endedAt{};
    // Ascending by timestamp; at most 64 when made from a capture (reading does not limit them).
    std::vector<SystemSample> samples{};
    bool isFixture = false;

    FollowUpBaseline() = default;
    FollowUpBaseline(Date startedAt, Date endedAt, std::vector<SystemSample> samples, bool isFixture);
    // Keeps the capture's samples from the window start (marker date when later) to its end, one per
    // timestamp, ascending, thinned evenly to 64 keeping the first and the last.
    explicit FollowUpBaseline(const DiagnosticCapture& capture);

    // The baseline as a capture without marker, follow-up or process scope.
    DiagnosticCapture capture() const;

    bool operator==(const FollowUpBaseline&) const = default;
    Json toJson() const;
    static FollowUpBaseline fromJson(const Json& object);
};

// The follow-up that a new capture answers.
struct FollowUpEvidence {
    FollowUpBaseline baseline{};
    // The task the user repeats, cleaned.
    std::string task{};
    ReportedChange change = ReportedChange::none;
    // Free-text detail of the change, cleaned, possibly empty.
    std::string changeDetail{};
    bool sameTaskConfirmed = false;
    ReportedOutcome outcome = ReportedOutcome::notAssessed;

    FollowUpEvidence() = default;
    // Cleans task and detail; keeps everything else.
    FollowUpEvidence(FollowUpBaseline baseline, std::string_view task, ReportedChange change,
                     std::string_view changeDetail, bool sameTaskConfirmed, ReportedOutcome outcome);

    // A copy with `outcome`, built through the constructor (so texts pass the cleaner again).
    FollowUpEvidence reporting(ReportedOutcome outcome) const;

    bool operator==(const FollowUpEvidence&) const = default;
    Json toJson() const;
    static FollowUpEvidence fromJson(const Json& object);
};

} // namespace pv

// FollowUpBaseline::capture() returns a capture; callers of this header get its full definition.
#include "records/diagnostic_capture.hpp"
