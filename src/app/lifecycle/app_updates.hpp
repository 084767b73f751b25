#pragma once

// The application's update driver: idle while no recording, process stop or quit runs and no stop review
// is open, and told of every change of the live model and the diagnosis controller.

#include "lifecycle/vorix_app_updates.hpp"

#include <QPointer>

namespace pv {

class DiagnosisViewModel;
class LiveViewModel;

class AppUpdates : public VorixAppUpdates {
    Q_OBJECT
public:
    explicit AppUpdates(std::shared_ptr<UpdateFramework> framework = std::make_shared<UnconfiguredUpdateFramework>(),
                        QObject* parent = nullptr);

    // Starts the driver over the two models; a released model makes the application count as busy.
    void start(LiveViewModel& live, DiagnosisViewModel& diagnosis);

private:
    UpdateChangeStream stream_;
};

} // namespace pv
