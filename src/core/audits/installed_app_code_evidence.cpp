#include "audits/installed_app_code_evidence.hpp"

#include "common/text_order.hpp"

#include <algorithm>

namespace pv {

namespace {

bool isBundlePath(std::string_view path) {
    if (!path.starts_with('/') || !path.ends_with(".app")) return false;
    for (std::string_view rest = path;;) {
        const auto slash = rest.find('/');
        if (rest.substr(0, slash) == "..") return false;
        if (slash == std::string_view::npos) return true;
        rest.remove_prefix(slash + 1);
    }
}

const PropertyList* member(const PropertyList::Dictionary& dictionary, std::string_view key) {
    const auto it = dictionary.find(key);
    return it == dictionary.end() ? nullptr : &it->second;
}

} // namespace

InstalledAppCodeEvidence InstalledAppCodeEvidence::inspect(std::string_view path, CodeSignatureService& service,
                                                           const Clock& clock) {
    InstalledAppCodeEvidence evidence;
    evidence.checkedAt = clock.now();
    if (!isBundlePath(path)) return evidence;

    const auto code = service.staticCode(path);
    if (!code || !code->isValid()) return evidence;
    const auto information = code->signingInformation();
    const auto* signing = information ? information->as<PropertyList::Dictionary>() : nullptr;
    if (signing == nullptr) return evidence;

    // A valid signature without entitlements is still valid evidence.
    static const PropertyList::Dictionary none;
    const PropertyList* listed = member(*signing, StaticCode::entitlementsKey);
    const auto* entitlements = listed ? listed->as<PropertyList::Dictionary>() : nullptr;
    if (entitlements == nullptr) entitlements = &none;

    std::vector<std::string> labels;
    for (const auto& [entitlement, label] : entitlementLabels) {
        const PropertyList* value = member(*entitlements, entitlement);
        if (value != nullptr && value->as<bool>() != nullptr && *value->as<bool>()) labels.emplace_back(label);
    }
    if (const PropertyList* team = member(*signing, StaticCode::teamKey); team && team->as<std::string>())
        evidence.team = *team->as<std::string>();
    if (const PropertyList* id = member(*signing, StaticCode::identifierKey); id && id->as<std::string>())
        evidence.identifier = *id->as<std::string>();
    if (const PropertyList* sandbox = member(*entitlements, sandboxEntitlement); sandbox && sandbox->as<bool>())
        evidence.sandboxed = *sandbox->as<bool>();

    std::sort(labels.begin(), labels.end(), [](const auto& a, const auto& b) { return textOrderLess(a, b); });
    evidence.declaredCapabilities = std::move(labels);
    evidence.checkedAt = clock.now();
    evidence.status = Status::valid;
    return evidence;
}

InstalledAppCodeEvidence InstalledAppCodeEvidence::inspect(std::string_view path) {
    return inspect(path, CodeSignatureService::platform(), *Clock::system());
}

InstalledAppCodeEvidenceReader::InstalledAppCodeEvidenceReader()
    : InstalledAppCodeEvidenceReader(CodeSignatureService::platform(), Clock::system()) {}

InstalledAppCodeEvidenceReader::InstalledAppCodeEvidenceReader(CodeSignatureService& service,
                                                               std::shared_ptr<const Clock> clock)
    : service_(service), clock_(std::move(clock)) {}

InstalledAppCodeEvidence InstalledAppCodeEvidenceReader::inspect(std::string_view path) {
    const std::lock_guard lock(mutex_);
    return InstalledAppCodeEvidence::inspect(path, service_, *clock_);
}

} // namespace pv
