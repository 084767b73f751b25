#pragma once

#include "records/diagnostic_capture.hpp"
#include "stores/history_store_error.hpp"
#include "stores/store_file.hpp"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>

namespace pv {

// The one capture the user keeps as the known-good baseline, in "known-good-baseline-v1.json":
// {"capture": {...}, "version": 1}. Reads leniently, writes strictly; thread-safe, calls in arrival order.
class KnownGoodBaselineStore {
public:
    static constexpr std::string_view fileName = "known-good-baseline-v1.json";
    static constexpr std::string_view contentKey = "capture";
    static constexpr std::uint64_t maximumBytes = 16'777'216;
    // Bounds of a capture either capture store accepts.
    static constexpr double maximumCaptureSeconds = 3600;
    static constexpr std::size_t maximumSamples = 2000;

    explicit KnownGoodBaselineStore(std::filesystem::path fileURL);

    const std::filesystem::path& fileURL() const { return fileURL_; }

    // The stored capture when it is valid; nothing on any problem. Never writes.
    std::optional<DiagnosticCapture> load() const;

    // Throws HistoryStoreError::invalidCapture before encoding an invalid capture, ::tooLarge,
    // JsonEncodeError or std::system_error; any previous file stays whole unless the rename happened.
    void save(const DiagnosticCapture& capture) const;

    // Removes the file; no file is no error.
    void deleteBaseline() const;

    // Finite start and end, end not before start and at most an hour after it, at most 2000 samples, and not
    // a built-in example. Nothing else of the capture is judged.
    static bool valid(const DiagnosticCapture& capture);

private:
    std::filesystem::path fileURL_;
    mutable SerialGate gate_;
};

} // namespace pv
