/*
 * Finds the program, and the script if there is one, that a command line would start, by looking
 * at words and file modes. command() first steps over a leading env and its options, then hands
 * the chosen word to resolve() and asks ScriptInterpreter for a script by the resolved program's
 * name. searchPath() builds a folder list that both can take.
 */
#include "audits/launch_program.hpp"

#include "common/path_name.hpp"
#include "common/text.hpp"
#include "process/script_interpreter.hpp"

#include <cstdlib>

#include <sys/stat.h>
#include <unistd.h>

namespace pv {

namespace {

bool hasParentComponent(std::string_view path) {
    for (std::string_view rest = path;;) {
        const auto slash = rest.find('/');
        if (rest.substr(0, slash) == "..") return true;
        if (slash == std::string_view::npos) return false;
        rest.remove_prefix(slash + 1);
    }
}

// env's options whose value is the next word.
bool envOptionWithValue(std::string_view word) {
    return word == "-u" || word == "--unset" || word == "-C" || word == "--chdir" || word == "-P";
}

} // namespace

std::optional<LaunchProgram::Command> LaunchProgram::command(std::span<const std::string> words,
                                                             const std::vector<std::string>& searchPath) {
    if (words.empty()) return std::nullopt;
    // Stays 0 when the scan below finds no program after env, so env itself is then resolved.
    std::size_t at = 0;
    if (lastPathComponent(words[0]) == "env") {
        std::size_t i = 1;
        for (; i < words.size(); ++i) {
            const std::string& word = words[i];
            // "-S" splits one word into several: what it runs is not a word of its own here.
            if (word == "-S" || word.starts_with("--split-string") || (word.starts_with("-S") && word.size() > 2))
                break;
            if (word == "--") {
                ++i;
                break;
            }
            if (envOptionWithValue(word)) {
                // Skips the option's value on top of the loop's own step: in "env -u A B=1 python3
                // x.py" the scan goes from 1 to 3, passes the assignment and stops at 4.
                ++i;
                continue;
            }
            if (word.starts_with('-') || word.find('=') != std::string::npos) continue;
            break;
        }
        // env without a program of its own runs nothing but itself.
        if (i < words.size() && !words[i].starts_with('-')) at = i;
    }
    auto program = resolve(words[at], searchPath);
    if (!program) return std::nullopt;
    Command out{std::move(*program), std::nullopt};
    const auto family = ScriptInterpreter::family(text::lowercased(lastPathComponent(out.program)));
    // The words before the program are cut off so that the interpreter comes first.
    if (const auto script = ScriptInterpreter::scriptFile(family, words.subspan(at))) out.script = std::string(*script);
    return out;
}

std::optional<std::string> LaunchProgram::resolve(std::string_view word, const std::vector<std::string>& searchPath) {
    if (word.empty()) return std::nullopt;
    if (word.starts_with('/')) {
        if (hasParentComponent(word)) return std::nullopt;
        // An absolute path is returned without checking that the file exists.
        return std::string(word);
    }
    if (word.find('/') != std::string_view::npos) return std::nullopt;
    for (const auto& folder : searchPath) {
        // An empty or relative folder would make the result depend on the current directory.
        if (!folder.starts_with('/')) continue;
        std::string candidate = folder;
        if (!candidate.ends_with('/')) candidate += '/';
        candidate += word;
        struct stat status {};
        // stat follows links, and one execute bit of the three is enough, whoever it is for.
        if (stat(candidate.c_str(), &status) == 0 && S_ISREG(status.st_mode) && (status.st_mode & 0111) != 0)
            return candidate;
    }
    return std::nullopt;
}

std::vector<std::string> LaunchProgram::searchPath() {
    std::vector<std::string> folders;
    const char* setting = std::getenv("PATH");
    // The fallback is for an unset PATH; one set to nothing gives an empty list, and bare names
    // then resolve to nothing.
    std::string_view rest = setting != nullptr ? setting : "/usr/local/bin:/usr/bin:/bin";
    while (!rest.empty()) {
        const auto colon = rest.find(':');
        const std::string_view folder = rest.substr(0, colon);
        if (folder.starts_with('/')) folders.emplace_back(folder);
        if (colon == std::string_view::npos) break;
        rest.remove_prefix(colon + 1);
    }
    return folders;
}

} // namespace pv
