#pragma once

// A scripted launcher for the shell start-up diagnosis: it records what the diagnosis asked to run (the
// lists, the folder, the private start-up file as it was at launch) and plays back a shell that writes given
// chunks, one per read, and ends after a given number of status questions. The marker of the trial is read
// back from the command text, so a script can print it.

#include "common/clock.hpp"
#include "investigations/shell_launcher.hpp"

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace pv::test {

struct ShellScript {
    // Given the trial's marker: what each read returns while the shell runs, in order (then nothing).
    std::function<std::vector<std::string>(const std::string& marker)> running;
    // What reads return once the shell has ended.
    std::function<std::vector<std::string>(const std::string& marker)> afterExit;
    // The shell ends at this status question (1 = the first); never when absent.
    std::optional<int> exitAtQuestion;
    std::int32_t exitCode = 0;
};

struct LaunchRecord {
    std::vector<std::string> arguments;
    std::vector<std::string> environment;
    std::string directory;
    // The private start-up file when one was in ZDOTDIR at launch.
    std::optional<std::string> zshenv;
    std::filesystem::perms folderPermissions{};
    bool closed = false;
};

class ScriptedLauncher : public ShellLauncher {
public:
    // `clock`, when given, moves `readMilliseconds` at every read, as time passes on a real terminal.
    explicit ScriptedLauncher(std::vector<ShellScript> scripts, std::shared_ptr<ManualClock> clock = nullptr,
                              double readMilliseconds = 0)
        : scripts_(std::move(scripts)), clock_(std::move(clock)), readMilliseconds_(readMilliseconds) {}

    std::vector<LaunchRecord> launches;
    bool refuse = false;

    static std::string markerIn(const std::string& command) {
        const auto start = command.find("'PV_");
        return command.substr(start + 1, 35);
    }

    std::unique_ptr<Session> start(const char* const* arguments, const char* const* environment,
                                   const char* directory) override {
        if (refuse) return nullptr;
        LaunchRecord record;
        for (auto a = arguments; *a; ++a)
            record.arguments.emplace_back(*a);
        for (auto e = environment; *e; ++e)
            record.environment.emplace_back(*e);
        record.directory = directory;
        for (const auto& entry : record.environment)
            if (entry.starts_with("ZDOTDIR=")) {
                const std::filesystem::path folder = entry.substr(8);
                record.folderPermissions = std::filesystem::status(folder).permissions() & std::filesystem::perms::all;
                if (std::ifstream in{folder / ".zshenv", std::ios::binary}) {
                    std::stringstream bytes;
                    bytes << in.rdbuf();
                    record.zshenv = bytes.str();
                }
            }
        const std::size_t index = launches.size();
        launches.push_back(std::move(record));
        const ShellScript& script = scripts_.at(std::min(index, scripts_.size() - 1));
        const std::string marker = markerIn(launches.back().arguments.back());
        return std::make_unique<ScriptedSession>(*this, index, script, marker);
    }

private:
    class ScriptedSession : public Session {
    public:
        ScriptedSession(ScriptedLauncher& launcher, std::size_t index, const ShellScript& script,
                        const std::string& marker)
            : launcher_(launcher), index_(index), script_(script),
              running_(script.running ? script.running(marker) : std::vector<std::string>{}),
              afterExit_(script.afterExit ? script.afterExit(marker) : std::vector<std::string>{}) {}
        ~ScriptedSession() override { launcher_.launches[index_].closed = true; }

        std::size_t read(char* buffer, std::size_t capacity) override {
            if (launcher_.clock_) launcher_.clock_->advance(launcher_.readMilliseconds_ / 1000);
            auto& chunks = exited_ ? afterExit_ : running_;
            auto& next = exited_ ? nextAfterExit_ : nextRunning_;
            if (next >= chunks.size()) return 0;
            std::string& chunk = chunks[next];
            const std::size_t n = std::min(capacity, chunk.size());
            std::memcpy(buffer, chunk.data(), n);
            chunk.erase(0, n);
            if (chunk.empty()) ++next;
            return n;
        }
        bool status(std::int32_t& code) override {
            ++questions_;
            if (script_.exitAtQuestion && questions_ >= *script_.exitAtQuestion) exited_ = true;
            code = exited_ ? script_.exitCode : 0;
            return exited_;
        }

    private:
        ScriptedLauncher& launcher_;
        std::size_t index_;
        const ShellScript& script_;
        std::vector<std::string> running_, afterExit_;
        std::size_t nextRunning_ = 0, nextAfterExit_ = 0;
        int questions_ = 0;
        bool exited_ = false;
    };

    std::vector<ShellScript> scripts_;
    std::shared_ptr<ManualClock> clock_;
    double readMilliseconds_;
};

} // namespace pv::test
