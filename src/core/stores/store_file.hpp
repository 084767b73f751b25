#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace pv {

// The files the stores keep in the product folder, and the one atomic writer every store uses.
//
// Writing never leaves a half-written file: the bytes go into a temporary file beside the target (created
// 0600, flushed to disk), which then replaces the target by a rename, and the folder is flushed so the
// rename itself survives a power loss. A reader therefore sees the whole previous file or the whole new one.
// Each writer's temporaries carry its process id and start time, so saves of the same file from two processes
// never disturb each other; temporaries left behind by a writer that has ended are removed by the next save
// of the same file.
struct StoreFile {
    static constexpr std::string_view productFolderName = "PulseVorix";

    // <data home>/PulseVorix/<fileName>, where the data home is $XDG_DATA_HOME when it is an absolute path,
    // else ~/.local/share. Creates nothing; the writer creates missing folders with its first save.
    static std::filesystem::path defaultLocation(std::string_view fileName);

    // The folder for a data home: <dataHome>/PulseVorix.
    static std::filesystem::path productFolder(const std::filesystem::path& dataHome);

    // Creates the missing folders above `target` with permissions 0700 (existing folders are left as they
    // are), then writes atomically. Throws std::system_error naming the failed step; a failure before the
    // rename leaves any previous file untouched.
    static void write(std::string_view bytes, const std::filesystem::path& target);

    // The two halves of write(), apart so that a crash between them can be reproduced.
    // Removes stale temporaries of this target, then writes and flushes a new one (0600); returns its path.
    static std::filesystem::path stageTemporary(std::string_view bytes, const std::filesystem::path& target);
    // Renames the temporary over the target and flushes the folder; removes the temporary on failure.
    static void commit(const std::filesystem::path& temporary, const std::filesystem::path& target);

    // Before a save replaces `target`: a non-empty regular file that does not read (cannot be opened, is
    // larger than `maximumBytes` or refused by `readable`) is renamed aside to the first free name of
    // "<name>.unreadable", "<name>.unreadable-2" ... "-100", so its history stays. True when one was set
    // aside. Throws std::system_error when no name is free or the rename fails: the save must not go on.
    static bool keepUnreadable(const std::filesystem::path& target, std::uint64_t maximumBytes,
                               const std::function<bool(const std::string&)>& readable);
    static constexpr std::string_view unreadableSuffix = ".unreadable";
    static std::filesystem::path unreadableCopy(const std::filesystem::path& target);

    // True for a name that stageTemporary could have made for `target`.
    static bool isTemporaryOf(std::string_view name, const std::filesystem::path& target);

    // The whole file when it is a regular file of 1 to `maximumBytes` bytes; nothing otherwise (missing,
    // unreadable, empty, oversized, not a file). The size is checked before any byte is read.
    static std::optional<std::string> read(const std::filesystem::path& location, std::uint64_t maximumBytes);

    // Removes the file; a missing file is no error. Throws std::system_error otherwise.
    static void remove(const std::filesystem::path& location);
};

// A first-come-first-served lock: callers pass in the order they arrived, so a save that started later can
// never overtake one that is already waiting and land an older content over a newer one.
class SerialGate {
public:
    class Pass {
    public:
        explicit Pass(SerialGate& gate) : gate_(&gate) {}
        Pass(Pass&& other) noexcept : gate_(std::exchange(other.gate_, nullptr)) {}
        Pass(const Pass&) = delete;
        Pass& operator=(const Pass&) = delete;
        Pass& operator=(Pass&&) = delete;
        ~Pass();

    private:
        SerialGate* gate_;
    };

    // Waits for the caller's turn; the turn lasts as long as the returned pass.
    [[nodiscard]] Pass enter();

    // Callers waiting for their turn, not counting the one inside.
    std::size_t queued() const;

private:
    friend class Pass;
    void leave();

    mutable std::mutex mutex_;
    std::condition_variable turn_;
    std::uint64_t nextTicket_ = 0;
    std::uint64_t serving_ = 0;
    bool inside_ = false;
};

} // namespace pv
