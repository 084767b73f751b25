#pragma once

#include "records/diagnostic_capture.hpp"
#include "stores/history_store_error.hpp"
#include "stores/store_file.hpp"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string_view>
#include <vector>

namespace pv {

// The recent diagnosis captures, newest first, in "diagnostic-history-v1.json":
// {"captures": [...], "version": 1}. Reads leniently (anything wrong reads as no captures) and writes
// strictly. Thread-safe: calls run one at a time, in the order they arrived.
class DiagnosticHistoryStore {
public:
    static constexpr std::string_view fileName = "diagnostic-history-v1.json";
    static constexpr std::string_view contentKey = "captures";
    static constexpr std::uint64_t maximumBytes = 16'777'216;
    static constexpr std::size_t maximumCaptures = 10;

    explicit DiagnosticHistoryStore(std::filesystem::path fileURL);

    const std::filesystem::path& fileURL() const { return fileURL_; }

    // The valid stored captures in file order, at most 10; empty on any problem. Never writes.
    std::vector<DiagnosticCapture> load() const;

    // Keeps the first 10 valid captures (invalid ones are dropped silently; none valid writes an empty
    // list). Throws HistoryStoreError::tooLarge, JsonEncodeError for a number that is not finite, or
    // std::system_error from the writer; nothing is written when it throws before the rename.
    void save(const std::vector<DiagnosticCapture>& captures) const;

    // Removes the file; no file is no error.
    void deleteAll() const;

    // The valid captures in order, at most the first 10.
    static std::vector<DiagnosticCapture> validCaptures(const std::vector<DiagnosticCapture>& captures);

    // Where a store file of this name lives: the product folder of the user's data home.
    static std::filesystem::path defaultURL(std::string_view fileName) {
        return StoreFile::defaultLocation(fileName);
    }
    // The shared atomic writer (folder 0700, file 0600).
    static void write(std::string_view bytes, const std::filesystem::path& to) {
        StoreFile::write(bytes, to);
    }

private:
    std::filesystem::path fileURL_;
    mutable SerialGate gate_;
};

} // namespace pv
