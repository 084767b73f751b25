// Property lists, XML and binary, as the start-up policy scan reads them from folders anyone may write to:
// any bytes parse or are refused, and a parsed dictionary yields a policy or none, never a crash.

#include "knowledge/property_list.hpp"
#include "knowledge/startup_policy.hpp"

#include <cstdint>
#include <optional>
#include <span>
#include <string>

using namespace pv;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto list = PropertyList::parse(std::span<const std::uint8_t>(data, size));
    if (!list) return 0;
    if (const auto* dictionary = list->as<PropertyList::Dictionary>()) {
        StartupPolicy::parse(*dictionary, "/usr/local/bin/agent", "agent.plist", "login-session agent",
                             std::nullopt);
        StartupPolicy::parse(*dictionary, "/Applications/Example.app/Contents/MacOS/helper", "helper.plist",
                             "app agent", std::string("/Applications/Example.app"));
    }
    return 0;
}
