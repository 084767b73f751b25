#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace pv {

// The coding agents the monitor recognises, by program name.
struct AgentIdentity {
    static constexpr std::array<std::string_view, 8> supportedNames = {
        "Codex", "Claude", "Devin", "Hermes", "Aider", "Gemini CLI", "OpenCode", "Cursor CLI"};

    // The agent label of a process from its executable path and name, or nothing.
    static std::optional<std::string> label(std::string_view executable, std::string_view processName);

    // The same with an explicit home folder (the one-argument form uses the current user's).
    static std::optional<std::string> label(std::string_view executable, std::string_view processName,
                                            std::string_view homeDirectory);

    // The current user's home folder: $HOME when it is absolute, else the password database; read once.
    static const std::string& homeDirectory();
};

} // namespace pv
