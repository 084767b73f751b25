#include "agents/agent_hook_command.hpp"

#include <cstdio>
#include <string_view>
#include <unistd.h>
#include <vector>

int main(int argc, char** argv) {
    // Coding agents wait for their hook: it runs before anything else of the application is set up.
    if (argc > 1 && std::string_view(argv[1]) == pv::AgentHookCommand::flag) {
        const std::vector<std::string_view> arguments(argv + 1, argv + argc);
        pv::AgentHookCommand::run(arguments, STDIN_FILENO, STDOUT_FILENO);
        return 0;
    }
    std::fputs("PulseVorix: the windowed application is not part of this build.\n", stderr);
    return 1;
}
