/*
 * Supplies the platform's code-signature service, whose lookups all return null, so an inspection
 * built on it ends as unavailable.
 */
#include "knowledge/code_signature_service.hpp"

namespace pv {

namespace {

class NoCodeSignatureService final : public CodeSignatureService {
public:
    std::unique_ptr<RunningCode> guest(std::int32_t) override { return nullptr; }
};

} // namespace

CodeSignatureService& CodeSignatureService::platform() {
    static NoCodeSignatureService service;
    return service;
}

} // namespace pv
