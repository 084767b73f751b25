/*
 * Checks how StartupPolicy::parse ties a launchd property list to one executable and describes
 * when launchd starts it. Matching comes first: unless the program named in the dictionary is the
 * given executable, the result is empty. Only for a match are RunAtLoad and KeepAlive turned into
 * the launch and keepAlive texts, next to the source path and context that the caller supplied.
 * The dictionaries are built in memory, so no property list file is read.
 */
#include "knowledge/startup_policy.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace pv {
namespace {

using Dict = PropertyList::Dictionary;
using Array = PropertyList::Array;

constexpr const char* exe = "/Applications/Worker.app/Contents/MacOS/Worker";
// Joined by a slash with the relative path Contents/MacOS/Worker, this gives exactly exe, which is
// what the matching BundleProgram case relies on.
const std::optional<std::string> bundle = std::string("/Applications/Worker.app");

TEST(StartupPolicy, FindsTheProgramThatLaunchdWouldRun) {
    struct Case {
        const char* name;
        Dict plist;
        std::optional<std::string> bundle;
        bool matches;
    };
    // A Program that is text settles the question, even when ProgramArguments or BundleProgram
    // would match; the integer 7 does not count as one. A single non-text argument spoils the
    // whole ProgramArguments array, although its first element is the right path. BundleProgram
    // needs a bundle and a relative path, and nothing is normalised:
    // Contents/../Contents/MacOS/Worker leads to the same file and is still refused.
    const std::vector<Case> cases = {
        {"Program", {{"Program", exe}}, std::nullopt, true},
        {"first of ProgramArguments", {{"ProgramArguments", Array{exe, "--serve"}}}, std::nullopt, true},
        {"Program wins over ProgramArguments",
         {{"Program", exe}, {"ProgramArguments", Array{"/bin/other"}}},
         std::nullopt,
         true},
        {"ProgramArguments does not rescue another Program",
         {{"Program", "/bin/other"}, {"ProgramArguments", Array{exe}}},
         std::nullopt,
         false},
        {"a Program that is not text falls back to ProgramArguments",
         {{"Program", 7}, {"ProgramArguments", Array{exe}}},
         std::nullopt,
         true},
        {"ProgramArguments holding a non-text", {{"ProgramArguments", Array{exe, 1}}}, std::nullopt, false},
        {"empty ProgramArguments", {{"ProgramArguments", Array{}}}, std::nullopt, false},
        {"a different Program is not replaced by BundleProgram",
         {{"Program", "/bin/other"}, {"BundleProgram", "Contents/MacOS/Worker"}},
         bundle,
         false},
        {"BundleProgram inside the bundle", {{"BundleProgram", "Contents/MacOS/Worker"}}, bundle, true},
        {"BundleProgram without a bundle", {{"BundleProgram", "Contents/MacOS/Worker"}}, std::nullopt, false},
        {"absolute BundleProgram", {{"BundleProgram", "/Contents/MacOS/Worker"}}, bundle, false},
        {"BundleProgram climbing out",
         {{"BundleProgram", "Contents/../Contents/MacOS/Worker"}},
         bundle,
         false},
        {"BundleProgram is compared as written",
         {{"BundleProgram", "Contents//MacOS/Worker"}},
         bundle,
         false},
        {"no program at all", {{"Label", "com.example.worker"}}, bundle, false},
        {"a program differing only in case",
         {{"Program", "/applications/worker.app/Contents/MacOS/Worker"}},
         std::nullopt,
         false},
    };
    for (const auto& c : cases) {
        // The source path and context are fixed here because these cases look only at whether a
        // policy comes back.
        const auto policy =
            StartupPolicy::parse(c.plist, exe, "/x.plist", "User login-session agent", c.bundle);
        EXPECT_EQ(policy.has_value(), c.matches) << c.name;
    }
    // An unreadable executable path never matches, even a property list naming an empty program.
    EXPECT_FALSE(StartupPolicy::parse(Dict{{"Program", ""}}, "", "/x.plist", "System daemon", std::nullopt));
}

TEST(StartupPolicy, DescribesOnlyWhatTheFileSays) {
    struct Case {
        const char* name;
        Dict settings;
        std::string_view launch;
        std::string_view keepAlive;
    };
    using P = StartupPolicy;
    // Only a real Boolean true switches a setting on; the integer 1 and the text YES count as not
    // set. KeepAlive may also be a dictionary of conditions, which gives the conditional text
    // whereas a plain true gives the always text. The two settings are independent, so KeepAlive
    // true leaves the launch text at on demand.
    const std::vector<Case> cases = {
        {"nothing set", {}, P::launchOnDemand, P::keepAliveNone},
        {"RunAtLoad true", {{"RunAtLoad", true}}, P::launchRunAtLoad, P::keepAliveNone},
        {"RunAtLoad false", {{"RunAtLoad", false}}, P::launchOnDemand, P::keepAliveNone},
        {"RunAtLoad as the integer 1", {{"RunAtLoad", 1}}, P::launchOnDemand, P::keepAliveNone},
        {"RunAtLoad as text", {{"RunAtLoad", "YES"}}, P::launchOnDemand, P::keepAliveNone},
        {"KeepAlive true", {{"KeepAlive", true}}, P::launchOnDemand, P::keepAliveAlways},
        {"KeepAlive false", {{"KeepAlive", false}}, P::launchOnDemand, P::keepAliveNone},
        {"KeepAlive conditions",
         {{"KeepAlive", Dict{{"SuccessfulExit", false}}}},
         P::launchOnDemand,
         P::keepAliveConditional},
        {"KeepAlive as the integer 1", {{"KeepAlive", 1}}, P::launchOnDemand, P::keepAliveNone},
    };
    // Taken by value because the list is const and each dictionary still needs a Program entry.
    for (auto c : cases) {
        // Without a matching Program, parse would return nothing and the settings would never be
        // looked at.
        c.settings.insert_or_assign("Program", exe);
        const auto policy = StartupPolicy::parse(c.settings, exe, "/Library/LaunchAgents/w.plist",
                                                 "Login-session agent", std::nullopt);
        // Has to be ASSERT, since the lines below dereference the policy.
        ASSERT_TRUE(policy) << c.name;
        EXPECT_EQ(policy->launch, c.launch) << c.name;
        EXPECT_EQ(policy->keepAlive, c.keepAlive) << c.name;
        EXPECT_EQ(policy->source, "/Library/LaunchAgents/w.plist");
        EXPECT_EQ(policy->context, "Login-session agent");
    }
}

} // namespace
} // namespace pv
