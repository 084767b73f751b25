#pragma once

#include "knowledge/property_list.hpp"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace pv {

// The running code of one process as a code-signature service sees it. Each check answers true only when
// the service validated the code; a requirement the service cannot even compile counts as not satisfied.
class RunningCode {
public:
    struct SigningInformation {
        std::optional<std::string> team;       // team identifier
        std::optional<std::string> identifier; // code signing identifier
    };

    virtual ~RunningCode() = default;

    // The signature is valid, checked against no requirement and without network access.
    virtual bool isValid() = 0;
    // The code satisfies the requirement text (such as "anchor apple"), without network access.
    virtual bool satisfies(std::string_view requirement) = 0;
    // The signing information of the code on disk; values the service cannot read stay empty.
    virtual SigningInformation signingInformation() = 0;
};

// The code of an application bundle on disk as a code-signature service sees it.
class StaticCode {
public:
    // Keys of the signing information.
    static constexpr std::string_view entitlementsKey = "entitlements-dict";
    static constexpr std::string_view teamKey = "teamid";
    static constexpr std::string_view identifierKey = "identifier";

    virtual ~StaticCode() = default;

    // The signature of the whole bundle is valid, checked against no requirement and without network access.
    virtual bool isValid() = 0;
    // The signing information as the service gives it (a dictionary under the keys above when it is well
    // formed), or nothing when it cannot be read.
    virtual std::optional<PropertyList> signingInformation() = 0;
};

// A code-signature service: validates the running code of a process and the code of a bundle on disk.
class CodeSignatureService {
public:
    virtual ~CodeSignatureService() = default;

    // The running code of the process, or nothing when the service has none for it.
    virtual std::unique_ptr<RunningCode> guest(std::int32_t pid) = 0;

    // The code of the bundle at `path`, or nothing when the service has none for it.
    virtual std::unique_ptr<StaticCode> staticCode(std::string_view path) {
        static_cast<void>(path);
        return nullptr;
    }

    // The service of this system. Linux executables carry no code signature and the system offers no
    // service that validates one, so every request answers that there is no code to validate.
    static CodeSignatureService& platform();
};

} // namespace pv
