/*
 * Filters the list both on the way in and on the way out, so an overlong or partly invalid list on
 * disk is trimmed in memory like one from a caller. The gate is held through each whole file
 * operation.
 */
#include "stores/diagnostic_history_store.hpp"

#include "stores/known_good_baseline_store.hpp"
#include "stores/store_envelope.hpp"

namespace pv {

DiagnosticHistoryStore::DiagnosticHistoryStore(std::filesystem::path fileURL)
    : fileURL_(std::move(fileURL)) {}

std::vector<DiagnosticCapture>
DiagnosticHistoryStore::validCaptures(const std::vector<DiagnosticCapture>& captures) {
    std::vector<DiagnosticCapture> kept;
    for (const auto& capture : captures) {
        // Counts kept captures, so invalid ones take no place: of 12 with only the first invalid,
        // the 2nd to 11th are kept.
        if (kept.size() == maximumCaptures) break;
        if (KnownGoodBaselineStore::valid(capture)) kept.push_back(capture);
    }
    return kept;
}

std::vector<DiagnosticCapture> DiagnosticHistoryStore::load() const {
    const auto pass = gate_.enter();
    const auto stored =
        StoreEnvelope::read<std::vector<DiagnosticCapture>>(fileURL_, maximumBytes, contentKey);
    return stored ? validCaptures(*stored) : std::vector<DiagnosticCapture>{};
}

void DiagnosticHistoryStore::save(const std::vector<DiagnosticCapture>& captures) const {
    const auto pass = gate_.enter();
    // The template type decides whether the file already there still reads; if not, it is moved
    // aside before the replacement.
    StoreEnvelope::write<std::vector<DiagnosticCapture>>(json::encode(validCaptures(captures)), contentKey,
                                                         maximumBytes, fileURL_);
}

void DiagnosticHistoryStore::deleteAll() const {
    const auto pass = gate_.enter();
    StoreFile::remove(fileURL_);
}

} // namespace pv
