#pragma once

// One windowed instance per session: the first owns the session-bus name and answers Activate() by bringing
// its main window forward; a later launch calls Activate() on it and ends. Without a session bus every
// process runs alone.

#include <QObject>

#include <functional>

namespace pv {

class SingleInstance : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "com.brightfold.pulsevorix.App")
public:
    static constexpr const char* serviceName = "com.brightfold.pulsevorix.App";
    static constexpr const char* objectPath = "/com/brightfold/pulsevorix/App";

    enum class Claim { first, alreadyRunning, noBus };

    // Tries to become the instance of this session; `activate` runs on every Activate() call.
    explicit SingleInstance(std::function<void()> activate, QObject* parent = nullptr);
    ~SingleInstance() override;
    Claim claim();
    // Asks the running instance to come forward; true when it answered.
    static bool activateRunning();

public slots:
    Q_SCRIPTABLE void Activate();

private:
    std::function<void()> activate_;
    bool owned_ = false;
};

} // namespace pv
