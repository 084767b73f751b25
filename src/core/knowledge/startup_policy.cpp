/*
 * Decides whether one launchd dictionary starts a given executable and, if it does, records how.
 * The program named by the list is worked out first and compared with the executable; the launch
 * keys are read only after a match. Values of an unexpected type are passed over or treated as
 * unset instead of raising an error, so an odd list yields either no policy or the plain defaults.
 */
#include "knowledge/startup_policy.hpp"

namespace pv {

namespace {

// The pointer refers into the dictionary and is valid only while that entry exists.
const PropertyList* find(const PropertyList::Dictionary& plist, std::string_view key) {
    const auto it = plist.find(key);
    return it == plist.end() ? nullptr : &it->second;
}

// The program launchd would run: "Program" when it is text, else the first of a non-empty
// "ProgramArguments" list of texts.
std::optional<std::string> programPath(const PropertyList::Dictionary& plist) {
    if (const auto* program = find(plist, "Program")) {
        if (const auto* text = program->as<std::string>()) return *text;
    }
    if (const auto* arguments = find(plist, "ProgramArguments")) {
        const auto* list = arguments->as<PropertyList::Array>();
        if (list == nullptr || list->empty()) return std::nullopt;
        // Every element must be text although only the first is used: a path followed by a number
        // gives nothing.
        for (const auto& element : *list)
            if (element.as<std::string>() == nullptr) return std::nullopt;
        return *list->front().as<std::string>();
    }
    return std::nullopt;
}

// "BundleProgram" resolved inside the bundle; an absolute path or a ".." component could point outside
// it, so neither is followed.
std::optional<std::string> bundleProgram(const PropertyList::Dictionary& plist,
                                         const std::optional<std::string>& bundle) {
    if (!bundle) return std::nullopt;
    const auto* value = find(plist, "BundleProgram");
    const auto* text = value != nullptr ? value->as<std::string>() : nullptr;
    if (text == nullptr || text->starts_with('/')) return std::nullopt;
    std::string_view rest = *text;
    while (!rest.empty()) {
        const auto slash = rest.find('/');
        // Whole components are compared, so "a/../b" is refused while "a..b/c" passes.
        const auto component = rest.substr(0, slash);
        if (component == "..") return std::nullopt;
        if (slash == std::string_view::npos) break;
        rest.remove_prefix(slash + 1);
    }
    return *bundle + "/" + *text;
}

// Only a property-list Boolean counts as set; numbers and texts do not.
std::optional<bool> boolean(const PropertyList::Dictionary& plist, std::string_view key) {
    const auto* value = find(plist, key);
    if (value == nullptr) return std::nullopt;
    if (const auto* flag = value->as<bool>()) return *flag;
    return std::nullopt;
}

} // namespace

std::optional<StartupPolicy> StartupPolicy::parse(const PropertyList::Dictionary& plist,
                                                  std::string_view executable, std::string_view source,
                                                  std::string_view context,
                                                  const std::optional<std::string>& bundle) {
    const auto program = programPath(plist);
    const auto inBundle = bundleProgram(plist, bundle);
    if (executable.empty()) return std::nullopt;
    // "BundleProgram" counts only when neither "Program" nor "ProgramArguments" gave a path; a
    // path from those that does not match is not retried with the bundle.
    const auto& candidate = program ? program : inBundle;
    // The match is on exact text, with no links resolved and no bare names looked up: "tool" does
    // not match "/usr/bin/tool".
    if (!candidate || *candidate != executable) return std::nullopt;

    StartupPolicy policy;
    policy.source = std::string(source);
    policy.context = std::string(context);
    // An empty optional never equals true, so a missing key, false and a non-Boolean value all
    // mean on demand.
    policy.launch = std::string(boolean(plist, "RunAtLoad") == true ? launchRunAtLoad : launchOnDemand);
    // "KeepAlive" may be a Boolean or a dictionary of conditions. True means always and a
    // dictionary, even an empty one, means conditional; false, a missing key or another type means
    // none.
    if (boolean(plist, "KeepAlive") == true) {
        policy.keepAlive = std::string(keepAliveAlways);
    } else if (const auto* keepAlive = find(plist, "KeepAlive");
               keepAlive != nullptr && keepAlive->as<PropertyList::Dictionary>() != nullptr) {
        policy.keepAlive = std::string(keepAliveConditional);
    } else {
        policy.keepAlive = std::string(keepAliveNone);
    }
    return policy;
}

} // namespace pv
