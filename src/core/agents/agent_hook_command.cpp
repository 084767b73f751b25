#include "agents/agent_hook_command.hpp"

#include "agents/agent_session_key.hpp"
#include "common/descriptor_io.hpp"
#include "common/path_name.hpp"
#include "common/text.hpp"
#include "process/agent_identity.hpp"

#include <pv_proc_reader.hpp>

#include <unicode/regex.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <poll.h>
#include <unistd.h>
#include <vector>

namespace pv {
namespace {

// The agents whose hooks need special handling, as the supported list spells them.
constexpr std::string_view codexAgent = AgentIdentity::supportedNames[0];
constexpr std::string_view claudeAgent = AgentIdentity::supportedNames[1];
constexpr std::string_view geminiAgent = AgentIdentity::supportedNames[5];

// Gemini CLI's own event names and the status events they mean. Its model-loop events (BeforeModel,
// AfterModel, BeforeToolSelection) say nothing about the agent's state and send nothing.
constexpr std::array<std::pair<std::string_view, std::string_view>, 7> geminiEvents{{
    {"SessionStart", agent_event::sessionStart},
    {"SessionEnd", agent_event::sessionEnd},
    {"BeforeAgent", agent_event::userPromptSubmit},
    {"AfterAgent", agent_event::stop},
    {"BeforeTool", agent_event::preToolUse},
    {"AfterTool", agent_event::postToolUse},
    {"PreCompress", agent_event::preCompact},
}};
constexpr std::string_view geminiPermissionNotification = "ToolPermission";

// Payload keys the command reads; no others.
namespace payload_key {
constexpr std::string_view hookEventName = "hook_event_name";
constexpr std::string_view error = "error";
constexpr std::string_view notificationType = "notification_type";
constexpr std::string_view sessionId = "session_id";
constexpr std::string_view cwd = "cwd";
constexpr std::string_view prompt = "prompt";
} // namespace payload_key

// Hook events that are not status events themselves.
constexpr std::string_view notificationEvent = "Notification";
constexpr std::string_view rateLimitError = "rate_limit";
constexpr std::array<std::string_view, 4> inputNotifications{"permission_prompt", "elicitation_dialog",
                                                             "elicitation_url_dialog", "agent_needs_input"};
constexpr std::array<std::string_view, 2> finishedNotifications{"idle_prompt", "agent_completed"};

// Prompt lines that are not the user's words: harness notices, pasted blocks and code fences.
constexpr std::string_view taskNotificationMarker = "<task-notification>";
constexpr std::string_view pastedContentMarker = "<pasted_content";
constexpr std::string_view codeFence = "```";
constexpr std::string_view linkMask = "[link]";
constexpr std::string_view privateMask = "[private]";
constexpr std::string_view ellipsis = "\u2026";

constexpr std::string_view codexReply = "{}";

template <std::size_t N> bool contains(const std::array<std::string_view, N>& list, std::string_view value) {
    for (std::string_view entry : list)
        if (entry == value) return true;
    return false;
}

// A payload value that is not a string counts as absent.
const std::string* stringField(const Json& payload, std::string_view key) {
    if (!payload.is_object()) return nullptr;
    const auto it = payload.find(key);
    if (it == payload.end() || !it->is_string()) return nullptr;
    return &it->get_ref<const std::string&>();
}

// Tells, byte by byte, when the input holds one whole JSON object or array: brackets are counted outside
// strings. A scalar never counts as whole; it is read until the input ends.
class JsonValueEnd {
public:
    void feed(std::string_view bytes) {
        for (char c : bytes) {
            if (closed_) {
                if (c != ' ' && c != '\t' && c != '\n' && c != '\r') trailing_ = true;
                continue;
            }
            if (inString_) {
                if (escaped_)
                    escaped_ = false;
                else if (c == '\\')
                    escaped_ = true;
                else if (c == '"')
                    inString_ = false;
            } else if (c == '"') {
                inString_ = true;
            } else if (c == '{' || c == '[') {
                ++depth_;
            } else if ((c == '}' || c == ']') && depth_ > 0) {
                closed_ = --depth_ == 0;
            }
        }
    }
    // The value is closed and nothing but white space followed it.
    bool whole() const { return closed_ && !trailing_; }
    // Something other than white space followed the closed value: no later byte can make it parse.
    bool spoilt() const { return trailing_; }

private:
    std::size_t depth_ = 0;
    bool inString_ = false;
    bool escaped_ = false;
    bool closed_ = false;
    bool trailing_ = false;
};

constexpr std::size_t initialInputCapacity = 4096;

std::chrono::steady_clock::time_point steadyNow() {
    return std::chrono::steady_clock::now();
}

// Reads the event: until the input ends or the limit is reached, and never longer than the input wait in
// all. An agent that keeps the pipe open after a whole event would otherwise hold the hook, and itself,
// forever: once a whole value has arrived, a short pause without more input ends the read too. False when
// the input cannot be read.
bool readInput(int fd, std::string& bytes) {
    using std::chrono::milliseconds;
    const auto deadline = steadyNow() + AgentHookCommand::inputWait;
    // Events are small: the buffer grows as they arrive instead of clearing the whole limit up front,
    // which alone cost the hook some sixty page faults.
    bytes.resize(std::min(initialInputCapacity, AgentHookCommand::inputLimit));
    std::size_t filled = 0;
    JsonValueEnd end;
    while (!end.spoilt()) {
        if (filled == bytes.size()) {
            if (bytes.size() >= AgentHookCommand::inputLimit) break;
            bytes.resize(std::min(bytes.size() * 4, AgentHookCommand::inputLimit));
        }
        const auto left = std::chrono::ceil<milliseconds>(deadline - steadyNow());
        if (left <= milliseconds(0)) break;
        const auto wait = end.whole() ? std::min(left, AgentHookCommand::inputPause) : left;
        pollfd ready{fd, POLLIN, 0};
        const int polled = ::poll(&ready, 1, static_cast<int>(wait.count()));
        if (polled < 0 && errno == EINTR) continue;
        if (polled < 0) return false;
        if (polled == 0) {
            if (end.whole()) break;
            continue;
        }
        const ssize_t n = ::read(fd, bytes.data() + filled, bytes.size() - filled);
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (n < 0) return false;
        if (n == 0) break;
        end.feed(std::string_view(bytes.data() + filled, static_cast<std::size_t>(n)));
        filled += static_cast<std::size_t>(n);
    }
    bytes.resize(filled);
    return true;
}

// White space and line breaks as trimming knows them: the Unicode separators (Z*), tab, the line breaks
// from line feed to carriage return, and next line.
bool isSpaceOrNewline(UChar32 c) {
    if (c == 0x09 || (c >= 0x0A && c <= 0x0D) || c == 0x85) return true;
    const auto type = static_cast<UCharCategory>(u_charType(c));
    return type == U_SPACE_SEPARATOR || type == U_LINE_SEPARATOR || type == U_PARAGRAPH_SEPARATOR;
}

bool isLineBreak(UChar32 c) {
    return (c >= 0x0A && c <= 0x0D) || c == 0x85 || c == 0x2028 || c == 0x2029;
}

std::string_view trimSpaceAndNewlines(std::string_view s) {
    const auto* p = reinterpret_cast<const std::uint8_t*>(s.data());
    const auto length = static_cast<std::int32_t>(s.size());
    std::int32_t start = 0;
    while (start < length) {
        std::int32_t i = start;
        UChar32 c;
        U8_NEXT(p, i, length, c);
        if (c < 0 || !isSpaceOrNewline(c)) break;
        start = i;
    }
    std::int32_t end = length;
    while (end > start) {
        std::int32_t i = end;
        UChar32 c;
        U8_PREV(p, start, i, c);
        if (c < 0 || !isSpaceOrNewline(c)) break;
        end = i;
    }
    return s.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(end - start));
}

// The first `limit` non-empty pieces of the text split at every line break (a carriage return with line
// feed leaves an empty piece between them, which is dropped like any other).
std::vector<std::string_view> firstLines(std::string_view s, std::size_t limit) {
    std::vector<std::string_view> lines;
    const auto* p = reinterpret_cast<const std::uint8_t*>(s.data());
    const auto length = static_cast<std::int32_t>(s.size());
    std::int32_t pieceStart = 0, i = 0;
    while (i < length && lines.size() < limit) {
        const std::int32_t at = i;
        UChar32 c;
        U8_NEXT(p, i, length, c);
        if (c >= 0 && isLineBreak(c)) {
            if (at > pieceStart)
                lines.push_back(s.substr(static_cast<std::size_t>(pieceStart),
                                         static_cast<std::size_t>(at - pieceStart)));
            pieceStart = i;
        }
    }
    if (lines.size() < limit && length > pieceStart)
        lines.push_back(s.substr(static_cast<std::size_t>(pieceStart)));
    return lines;
}

struct LabelPatterns {
    std::unique_ptr<icu::RegexPattern> link;
    std::unique_ptr<icu::RegexPattern> token;
    std::unique_ptr<icu::RegexPattern> space;
};

std::unique_ptr<icu::RegexPattern> compilePattern(const char16_t* pattern) {
    UParseError where{};
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::RegexPattern> compiled(
        icu::RegexPattern::compile(icu::UnicodeString(pattern), 0, where, status));
    if (U_FAILURE(status)) compiled.reset();
    return compiled;
}

const LabelPatterns& labelPatterns() {
    static const LabelPatterns patterns{
        compilePattern(u"https?://\\S+"),
        // Long runs of identifier characters are usually keys, hashes, tokens or private paths.
        compilePattern(u"\\b[A-Za-z0-9_/-]{28,}\\b"),
        compilePattern(u"\\s+"),
    };
    return patterns;
}

bool replaceAll(const icu::RegexPattern* pattern, icu::UnicodeString& text, std::string_view replacement) {
    if (pattern == nullptr) return false;
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::RegexMatcher> matcher(pattern->matcher(text, status));
    if (U_FAILURE(status)) return false;
    // The replacements hold neither "$" nor "\", so they are taken literally.
    icu::UnicodeString result =
        matcher->replaceAll(icu::UnicodeString::fromUTF8(icu::StringPiece(
                                replacement.data(), static_cast<std::int32_t>(replacement.size()))),
                            status);
    if (U_FAILURE(status)) return false;
    matcher.reset();
    text = std::move(result);
    return true;
}

// Compiling the first pattern with \s, \S or \b builds ICU's Unicode property sets, which costs about a
// millisecond, and agents wait for their hooks. These tests are necessary conditions for each pattern to
// change the text: when none holds, the three passes could not change anything and are skipped.
bool mayHoldLink(std::string_view text) {
    return text.find("http") != std::string_view::npos;
}

// The shortest run the private-token pattern below masks.
constexpr std::size_t longTokenLength = 28;

bool mayHoldLongToken(std::string_view text) {
    std::size_t run = 0;
    for (char c : text) {
        const bool tokenCharacter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                                    (c >= '0' && c <= '9') || c == '_' || c == '/' || c == '-';
        run = tokenCharacter ? run + 1 : 0;
        if (run >= longTokenLength) return true;
    }
    return false;
}

// \s is [\t\n\f\r\p{Z}]: outside ASCII only non-ASCII characters are separators, so plain ASCII text whose
// only white space is single spaces is left as it is by the space pass.
bool mayHoldSpaceRun(std::string_view text) {
    char previous = 0;
    for (char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte >= 0x7F || (c == ' ' && previous == ' ')) return true;
        previous = c;
    }
    return false;
}

// The first `limit` characters of the text; a text of at most `limit` bytes cannot have more characters.
std::string_view prefixCharacters(std::string_view text, std::size_t limit) {
    return text.size() <= limit ? text : text::prefixGraphemes(text, limit);
}

void silenceStandardError() {
    const int devNull = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (devNull < 0) {
        ::close(STDERR_FILENO);
        return;
    }
    if (devNull != STDERR_FILENO) {
        ::dup2(devNull, STDERR_FILENO);
        ::close(devNull);
    }
}

std::string boundedText(const char* field, std::size_t capacity) {
    return text::validUtf8(std::string_view(field, ::strnlen(field, capacity)));
}

} // namespace

AgentHookCommand::System AgentHookCommand::liveSystem() {
    System system;
    system.parentPid = [] { return static_cast<std::int32_t>(::getppid()); };
    system.readProcess = [](std::int32_t pid) -> std::optional<AgentHookProcess> {
        // Only what the search uses; agents wait for their hooks.
        auto info = std::make_unique<native::ProcessIdentity>();
        if (native::ProcReader::system().readIdentity(pid, *info) != 1) return std::nullopt;
        AgentHookProcess process;
        process.pid = info->pid;
        process.ppid = info->ppid;
        process.startMicros = info->startMicros;
        process.name = boundedText(info->name, sizeof info->name);
        process.path = boundedText(info->path, sizeof info->path);
        process.cwd = boundedText(info->cwd, sizeof info->cwd);
        return process;
    };
    system.readArguments = [](std::int32_t pid) {
        std::array<char, native::cmdlineCapacity> buffer{};
        const std::string path = "/proc/" + std::to_string(pid) + "/cmdline";
        const ssize_t n = native::readFileAt(AT_FDCWD, path.c_str(), buffer.data(), buffer.size());
        return AgentIdentity::commandLineArguments(
            std::string_view(buffer.data(), n > 0 ? static_cast<std::size_t>(n) : 0));
    };
    system.clock = Clock::system();
    system.post = [](const AgentSignalUserInfo& userInfo) { AgentWallSignal::post(userInfo); };
    return system;
}

void AgentHookCommand::run(std::span<const std::string_view> arguments, int input, int output) {
    // The agent shows whatever its hook writes to standard error, and a closed reply pipe must not end
    // the process with a signal instead of status 0.
    silenceStandardError();
    std::signal(SIGPIPE, SIG_IGN);
    run(arguments, input, output, liveSystem());
}

void AgentHookCommand::run(std::span<const std::string_view> arguments, int input, int output,
                           const System& system) {
    try {
        if (arguments.size() != 2 || arguments[0] != flag) return;
        const auto provider = canonicalAgentName(arguments[1]);
        if (!provider) return;

        std::string bytes;
        if (!readInput(input, bytes)) return;
        Json payload;
        try {
            payload = json::parse(bytes);
        } catch (const JsonDecodeError&) {
            return;
        }
        if (!payload.is_object()) return;

        const auto event = statusEvent(*provider, payload);
        if (!event) return;
        const std::string* hookEvent = stringField(payload, payload_key::hookEventName);

        if (const auto agent = findAgent(*provider, system)) {
            AgentSignalUserInfo info;
            info.set(agent_signal_key::pid, agent->pid);
            info.set(agent_signal_key::started, agent->startMicros);
            info.set(agent_signal_key::provider, std::string(*provider));
            info.set(agent_signal_key::event, *event);
            info.set(agent_signal_key::timestamp, system.clock->now().unixSeconds());
            if (const std::string* session = stringField(payload, payload_key::sessionId))
                if (auto key = AgentSessionKey::make(*session))
                    info.set(agent_signal_key::sessionKey, std::move(*key));
            if (auto name = workspace(stringField(payload, payload_key::cwd), agent->cwd))
                info.set(agent_signal_key::workspace, std::move(*name));
            if (*event == agent_event::userPromptSubmit)
                if (const std::string* prompt = stringField(payload, payload_key::prompt))
                    if (auto label = shortTaskLabel(*prompt))
                        info.set(agent_signal_key::taskLabel, std::move(*label));
            system.post(info);
        }

        // Codex waits for a JSON answer from its stop hook; "{}" lets the turn end as it would have.
        if (*provider == codexAgent && *hookEvent == agent_event::stop) writeAll(output, codexReply);
    } catch (...) {
        // Nothing may reach the agent as a failure, not even running out of memory.
    }
}

std::optional<std::string_view> AgentHookCommand::canonicalAgentName(std::string_view name) {
    for (std::string_view candidate : AgentIdentity::supportedNames)
        if (text::equalsIgnoringCase(name, candidate)) return candidate;
    return std::nullopt;
}

std::optional<std::string> AgentHookCommand::statusEvent(std::string_view provider, const Json& payload) {
    const std::string* hookEvent = stringField(payload, payload_key::hookEventName);
    if (!hookEvent) return std::nullopt;
    if (provider == geminiAgent) {
        for (const auto& [name, status] : geminiEvents)
            if (*hookEvent == name) return std::string(status);
        if (*hookEvent == notificationEvent) {
            const std::string* type = stringField(payload, payload_key::notificationType);
            if (type && *type == geminiPermissionNotification)
                return std::string(agent_event::permissionRequest);
        }
    }
    if (*hookEvent == agent_event::stopFailure && provider == claudeAgent) {
        const std::string* error = stringField(payload, payload_key::error);
        if (error && *error == rateLimitError) return std::string(agent_event::rateLimit);
    }
    if (*hookEvent == notificationEvent) {
        const std::string* type = stringField(payload, payload_key::notificationType);
        if (type && contains(inputNotifications, *type)) return std::string(agent_event::permissionRequest);
        if (type && contains(finishedNotifications, *type)) return std::string(agent_event::stop);
        return std::nullopt;
    }
    // Agents do not send this one; only the mapping above may produce it.
    if (*hookEvent == agent_event::rateLimit) return std::nullopt;
    if (AgentWallSignal::isAllowedEvent(*hookEvent)) return *hookEvent;
    return std::nullopt;
}

std::optional<AgentHookProcess> AgentHookCommand::findAgent(std::string_view provider, const System& system) {
    std::int32_t pid = system.parentPid();
    for (int tried = 0; tried < ancestorLimit; ++tried) {
        if (pid < 2) return std::nullopt;
        auto process = system.readProcess(pid);
        if (!process) return std::nullopt;
        AgentIdentity::ArgumentReader arguments;
        if (system.readArguments) arguments = [&] { return system.readArguments(pid); };
        const auto label = AgentIdentity::processLabel(process->path, process->name, arguments);
        if (label && *label == provider) return process;
        pid = process->ppid;
    }
    return std::nullopt;
}

std::optional<std::string> AgentHookCommand::workspace(const std::string* payloadCwd,
                                                       std::string_view agentCwd) {
    std::string_view source;
    if (payloadCwd)
        source = *payloadCwd;
    else if (!agentCwd.empty())
        source = agentCwd;
    else
        return std::nullopt;
    const std::string_view component = lastPathComponent(source);
    if (component.empty() || component == "/") return std::nullopt;
    return std::string(prefixCharacters(component, workspaceLimit));
}

std::optional<std::string> AgentHookCommand::shortTaskLabel(std::string_view prompt) {
    if (trimSpaceAndNewlines(prompt).starts_with(taskNotificationMarker)) return std::nullopt;

    std::string_view chosen;
    bool found = false;
    for (std::string_view line : firstLines(prompt, taskLabelLineLimit)) {
        line = trimSpaceAndNewlines(line);
        if (line.empty() || line.starts_with(pastedContentMarker) || line.starts_with(codeFence)) continue;
        chosen = line;
        found = true;
        break;
    }
    if (!found) return std::nullopt;

    std::string masked(chosen);
    if (mayHoldLink(masked) || mayHoldLongToken(masked) || mayHoldSpaceRun(masked)) {
        const LabelPatterns& patterns = labelPatterns();
        icu::UnicodeString text = icu::UnicodeString::fromUTF8(
            icu::StringPiece(masked.data(), static_cast<std::int32_t>(masked.size())));
        if (!replaceAll(patterns.link.get(), text, linkMask) ||
            !replaceAll(patterns.token.get(), text, privateMask) ||
            !replaceAll(patterns.space.get(), text, " "))
            return std::nullopt;
        masked.clear();
        text.toUTF8String(masked);
    }

    const std::string_view result = trimSpaceAndNewlines(masked);
    if (result.empty()) return std::nullopt;
    const std::string_view head = prefixCharacters(result, taskLabelLength);
    if (head.size() == result.size()) return std::string(result);
    return std::string(head) + std::string(ellipsis);
}

} // namespace pv
