#include "investigations/follow_up_preparation.hpp"

#include "common/display_format.hpp"
#include "common/text.hpp"
#include "records/follow_up.hpp"

namespace pv {

std::string_view FollowUpPreparation::limited(std::string_view text) {
    return text::prefixGraphemes(text, fieldLimit);
}

bool FollowUpPreparation::canStart(std::string_view task, bool sameTaskConfirmed) {
    return sameTaskConfirmed && !text::trimmed(task).empty();
}

std::int64_t FollowUpPreparation::windowSeconds(const DiagnosticCapture& capture) {
    return display::roundedInteger(FollowUpBaseline(capture).capture().duration());
}

std::string FollowUpPreparation::windowNote(const DiagnosticCapture& capture) {
    return "The comparison uses only the original post-marker window (about " +
           std::to_string(windowSeconds(capture)) +
           " seconds), with its preceding history kept for explanation. Afterwards, report whether that same "
           "action felt better.";
}

} // namespace pv
