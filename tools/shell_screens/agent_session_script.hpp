#pragma once

// Scripted agent sessions for the screenshots: thirteen agents of every kind under one terminal application,
// with their last hooks, published into a model whose clock is the system's, that finds every agent running
// and is paused, so no real pass or presence check replaces them while they are drawn.

#include "live/model/live_view_model.hpp"

#include <QTemporaryDir>

#include <unistd.h>

namespace screens {

using namespace pv;

struct Session {
    std::int32_t pid;
    const char* executable;
    const char* folder;
    std::uint64_t memoryMiB;
    std::optional<double> cpu;
    bool terminal;
    // The last hook and how long ago it came; none: no hook yet.
    std::optional<std::string> event;
    double secondsAgo = 20;
    std::optional<std::string> task{};
};

inline const std::vector<Session>& sessions() {
    static const std::vector<Session> all{
        {5100, "/home/me/.local/bin/claude", "/home/me/src/storefront", 1900, 14.2, true, "PreToolUse", 12,
         "Move the checkout tests onto the new fixtures"},
        {5200, "/usr/local/bin/codex", "/home/me/src/pulse", 620, std::nullopt, true, std::nullopt},
        {5300, "/usr/local/bin/gemini", "/home/me/src/docs", 410, 2.5, true, "PermissionRequest", 95,
         "Publish the release notes"},
        {5400, "/usr/local/bin/aider", "/home/me/src/api", 260, 0.0, true, "StopFailure", 400},
        {5500, "/usr/local/bin/opencode", "/home/me/src/infra", 180, 31.7, true, "UserPromptSubmit", 40,
         "Why does the deploy script hang on the second host?"},
        {5600, "/usr/local/bin/devin", "/home/me/src/mobile", 150, 0.4, true, "RateLimit", 700},
        {5700, "/usr/local/bin/cursor-agent", "/home/me/src/site", 120, 1.1, true, "Stop", 3000},
        {5800, "/home/me/.local/bin/claude", "/home/me/src/storefront-admin", 96, 5.0, true, "SessionStart", 30},
        {5900, "/usr/local/bin/hermes", "/home/me/src/ml", 80, 0.2, true, "PreToolUse", 1900,
         "Retrain with the cleaned labels"},
        {6000, "/usr/local/bin/codex", "/home/me/src/pulse-web", 75, 6.3, true, std::nullopt},
        {6100, "/home/me/.local/bin/claude", "/", 60, 0.0, true, "Interrupt", 120},
        {6200, "/usr/local/bin/gemini", "/home/me/src/notes", 40, 0.1, true, "ElicitationResult", 10, "Summarise"},
        {6300, "/usr/local/bin/aider", "/home/me/src/cli", 30, std::nullopt, true, "PostCompact", 50},
    };
    return all;
}

// A model of the screens: its clock is the system's, every agent is found running, and it is paused.
class WallModel : public LiveViewModel {
public:
    explicit WallModel(Services services) : LiveViewModel(std::move(services)) { setPaused(true); }

    // Publishes the first `count` sessions under one terminal application, with their hooks.
    void show(std::size_t count) {
        const Date now = Date::now();
        const std::uint32_t me = getuid();
        const auto started = [&](double ago) { return static_cast<std::uint64_t>((now.unixSeconds() - ago) * 1e6); };
        std::vector<LiveProcess> processes;
        processes.emplace_back(ProcessIdentity{4000, started(90000)}, 1, me, "gnome-terminal-server",
                               "/usr/libexec/gnome-terminal-server", "/home/me", 0.3, 60ULL << 20, false, false,
                               std::vector<ListeningPort>{}, false, std::nullopt, std::nullopt, std::nullopt);
        for (std::size_t i = 0; i < count && i < sessions().size(); ++i) {
            const Session& s = sessions()[i];
            const std::string exe = s.executable;
            processes.emplace_back(ProcessIdentity{s.pid, started(3600 + 900.0 * i)}, 4000, me,
                                   exe.substr(exe.rfind('/') + 1), exe, s.folder, s.cpu, s.memoryMiB << 20,
                                   s.terminal, false, std::vector<ListeningPort>{}, false, std::nullopt, std::nullopt,
                                   std::nullopt);
        }
        publishSnapshot(LiveSnapshot(now, processes, SystemSample{}, MemoryPressureLevel::normal, std::nullopt, 0, now,
                                     0.04, std::nullopt));
        for (std::size_t i = 0; i < count && i < sessions().size(); ++i) {
            const Session& s = sessions()[i];
            if (!s.event) continue;
            const LiveProcess& p = processes[i + 1];
            AgentSignalUserInfo info;
            info.set("pid", p.id().pid);
            info.set("started", p.id().started);
            info.set("provider", *p.agent());
            info.set("event", *s.event);
            info.set("timestamp", now.unixSeconds() - s.secondsAgo);
            if (s.task) info.set("taskLabel", *s.task);
            if (auto signal = AgentWallSignal::fromUserInfo(&info, now.unixSeconds() - s.secondsAgo))
                recordAgentSignal(*signal);
        }
    }
};

inline LiveViewModel::Services services(const QTemporaryDir& stores) {
    LiveViewModel::Services s = LiveViewModel::systemServices();
    s.lifecycleStore = std::make_shared<LifecycleHistoryStore>(stores.filePath("lifecycle.json").toStdString());
    s.defaults = std::make_shared<UserDefaults>(stores.filePath("defaults.json").toStdString());
    s.inspectPresence = [](const ProcessIdentity&) { return ProcessPresence(ProcessPresence::observed); };
    s.agentSignalBus = {};
    return s;
}

} // namespace screens
