/*
 * Holds one capture per file and also supplies the acceptance rule that the diagnostic history
 * store applies to its list. An unacceptable capture is refused on saving but read as absent on
 * loading.
 */
#include "stores/known_good_baseline_store.hpp"

#include "stores/store_envelope.hpp"

#include <cmath>

namespace pv {

KnownGoodBaselineStore::KnownGoodBaselineStore(std::filesystem::path fileURL)
    : fileURL_(std::move(fileURL)) {}

bool KnownGoodBaselineStore::valid(const DiagnosticCapture& capture) {
    const double start = capture.startedAt.secondsSinceReference;
    const double end = capture.endedAt.secondsSinceReference;
    // Both bounds are inclusive: start 100 with end 3700 passes, end 3701 fails. Equal times and
    // an empty sample list pass too.
    return std::isfinite(start) && std::isfinite(end) && !capture.isFixture && end >= start &&
           end - start <= maximumCaptureSeconds && capture.samples.size() <= maximumSamples;
}

std::optional<DiagnosticCapture> KnownGoodBaselineStore::load() const {
    const auto pass = gate_.enter();
    auto stored = StoreEnvelope::read<DiagnosticCapture>(fileURL_, maximumBytes, contentKey);
    if (!stored || !valid(*stored)) return std::nullopt;
    return stored;
}

void KnownGoodBaselineStore::save(const DiagnosticCapture& capture) const {
    // Checked before taking a turn at the gate, so a refused capture neither waits nor touches the
    // stored file.
    if (!valid(capture)) throw HistoryStoreError(HistoryStoreError::Code::invalidCapture);
    const auto pass = gate_.enter();
    StoreEnvelope::write<DiagnosticCapture>(json::encode(capture), contentKey, maximumBytes, fileURL_);
}

void KnownGoodBaselineStore::deleteBaseline() const {
    const auto pass = gate_.enter();
    StoreFile::remove(fileURL_);
}

} // namespace pv
