// What a coding agent hands the hook: its arguments and the event on standard input, under a crafted
// process tree whose ancestors include a script interpreter. The hook must end quietly on any input.

#include "agents/agent_hook_command.hpp"
#include "fuzz_input.hpp"

#include <cstdint>
#include <string>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

using namespace pv;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto text = fuzz::pieces(data, size, 4);
    // text[0]: the agent name, text[1]: a script the interpreter ancestor runs, text[2]: a process name,
    // text[3]: the event.
    AgentHookCommand::System system;
    system.parentPid = [] { return 1000; };
    system.readProcess = [&](std::int32_t pid) -> std::optional<AgentHookProcess> {
        if (pid > 1003) return std::nullopt;
        AgentHookProcess p;
        p.pid = pid;
        p.ppid = pid + 1;
        p.startMicros = 5'000'000;
        p.name = pid == 1002 ? std::string(text[2]) : "node";
        p.path = "/usr/bin/node";
        p.cwd = "/home/u/proj";
        return p;
    };
    system.readArguments = [&](std::int32_t) {
        return std::vector<std::string>{"node", "--max-old-space-size=64", std::string(text[1])};
    };
    system.clock = std::make_shared<ManualClock>(Date::fromUnix(1'750'000'000.0));
    system.post = [](const AgentSignalUserInfo& info) {
        if (!AgentWallSignal::fromUserInfo(&info, 1'750'000'000.0)) __builtin_trap();
    };

    const int input = ::memfd_create("hook-input", MFD_CLOEXEC);
    const int output = ::memfd_create("hook-output", MFD_CLOEXEC);
    if (input < 0 || output < 0) __builtin_trap();
    if (::write(input, text[3].data(), text[3].size()) != static_cast<ssize_t>(text[3].size()))
        __builtin_trap();
    ::lseek(input, 0, SEEK_SET);
    const std::vector<std::string_view> arguments{AgentHookCommand::flag, text[0]};
    AgentHookCommand::run(arguments, input, output, system);
    ::close(input);
    ::close(output);

    AgentHookCommand::shortTaskLabel(text[3]);
    const std::string cwd(text[1]);
    AgentHookCommand::workspace(&cwd, text[2]);
    return 0;
}
