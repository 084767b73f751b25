#include "actions/running_application_registry.hpp"

namespace pv {
namespace {

// What a Linux desktop can answer: no application has a bundle folder, so none can be asked to quit.
class BundlelessRegistry final : public RunningApplicationRegistry {
public:
    std::optional<std::string> applicationBundle(std::int32_t) const override { return std::nullopt; }
    bool terminate(std::int32_t) override { return false; }
};

} // namespace

std::unique_ptr<RunningApplicationRegistry> RunningApplicationRegistry::system() {
    return std::make_unique<BundlelessRegistry>();
}

} // namespace pv
