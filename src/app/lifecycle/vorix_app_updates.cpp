/*
 * Runs an update controller only for an accepted configuration and holds its work back while the
 * program is busy. start installs the idle test, listens for change notices and then creates the
 * controller, which asks this object, as its delegate, before checking or relaunching. What is
 * refused or postponed while busy is kept in gate_, and each later notice calls resumeWhenIdle to
 * release it. The published state is mirrored in members, and changed tells listeners to read it
 * again.
 */
#include "lifecycle/vorix_app_updates.hpp"

#include "lifecycle/lifecycle_texts.hpp"

#include <QByteArray>
#include <QMetaType>
#include <QPointer>
#include <QUrl>

namespace pv {

namespace {

// Standard Base64 only: the 64-letter alphabet with '+' and '/', padded to a multiple of four, nothing else
// (no whitespace, no URL-safe letters), decoding to exactly `bytes` bytes.
bool decodesToBytes(const QString& text, qsizetype bytes) {
    // A 32-byte key takes 44 characters: 43 letters and one '='. That passes the multiple-of-four
    // test, counts one padding character and decodes to 32 bytes.
    if (text.isEmpty() || text.size() % 4 != 0) return false;
    qsizetype padding = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u'=') {
            ++padding;
            continue;
        }
        // Padding may only end the text, so a letter after '=' is refused.
        if (padding > 0) return false;
        const bool letter = (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') ||
                            c == u'+' || c == u'/';
        if (!letter) return false;
    }
    if (padding > 2) return false;
    const auto decoded = QByteArray::fromBase64Encoding(text.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    return decoded && decoded.decoded.size() == bytes;
}

// The entry must be present and hold a real boolean: a missing entry or the string "false" does
// not count as false.
bool isFalseBoolean(const QVariantMap& map, const char* key) {
    const auto found = map.find(QString::fromLatin1(key));
    return found != map.end() && found->metaType().id() == QMetaType::Bool && !found->toBool();
}

} // namespace

VorixAppUpdates::VorixAppUpdates(QString appName, QString busyMessage, std::shared_ptr<UpdateFramework> framework,
                                 QObject* parent)
    : QObject(parent), appName_(std::move(appName)), busyMessage_(std::move(busyMessage)),
      framework_(std::move(framework)) {}

VorixAppUpdates::~VorixAppUpdates() = default;

bool VorixAppUpdates::hasConfiguration(const QVariantMap& configuration) {
    const auto key = configuration.value(QString::fromLatin1(UpdateFramework::publicKeyEntry));
    if (key.metaType().id() != QMetaType::QString || !decodesToBytes(key.toString(), 32)) return false;

    const auto feed = configuration.value(QString::fromLatin1(UpdateFramework::feedEntry));
    if (feed.metaType().id() != QMetaType::QString) return false;
    const QString feedText = feed.toString();
    const QUrl url(feedText, QUrl::StrictMode);
    // QUrl folds the scheme to lower case; the release must have written it that way.
    if (!url.isValid() || !feedText.startsWith(QStringLiteral("https:")) || url.host().isEmpty()) return false;

    return isFalseBoolean(configuration, UpdateFramework::automaticInstallEntry) &&
           isFalseBoolean(configuration, UpdateFramework::allowsAutomaticInstallEntry);
}

void VorixAppUpdates::start(UpdateChangeStream* stream, std::function<bool()> isIdle) {
    // The stored idle test doubles as the started mark, so a second call changes nothing.
    if (idle_) return;
    idle_ = std::move(isIdle);
    if (stream) {
        // Queued: the notice is handled after the change that caused it has been applied. The connection
        // ends with either side.
        connect(stream, &UpdateChangeStream::notice, this, [this] {
            resumeWhenIdle();
            emit changed();
        }, Qt::QueuedConnection);
    }
    const QVariantMap configuration = framework_ ? framework_->configuration() : QVariantMap{};
    // Without an accepted configuration the driver stays unavailable, but the idle test and the
    // notices keep working.
    if (!hasConfiguration(configuration)) {
        emit changed();
        return;
    }
    controller_ = framework_->createController(*this);
    if (!controller_) {
        emit changed();
        return;
    }
    // The observer is held by the controller, so it goes through a guarded pointer and does
    // nothing once the driver is gone.
    QPointer<VorixAppUpdates> self(this);
    controller_->observeCanCheck([self](bool value) {
        if (self) self->setCanCheck(value);
    });
    canCheck_ = controller_->canCheckForUpdates();
    automaticallyChecks_ = controller_->automaticallyChecks();
    isAvailable_ = true;
    emit changed();
    // Started last, so questions the controller asks from here on meet an installed idle test and
    // an up-to-date published state.
    controller_->start();
}

void VorixAppUpdates::setCanCheck(bool value) {
    if (canCheck_ == value) return;
    canCheck_ = value;
    emit changed();
}

void VorixAppUpdates::setAutomaticallyChecks(bool value) {
    automaticallyChecks_ = value;
    // The framework's setting is written only when it differs; without a controller just the
    // mirrored value changes.
    if (controller_ && controller_->automaticallyChecks() != value) controller_->setAutomaticallyChecks(value);
    emit changed();
}

std::optional<UpdateRefusal> VorixAppUpdates::mayPerformCheck(UpdateCheckKind kind) {
    if (isIdle()) return std::nullopt;
    // Only a background check is remembered for later. A user-initiated one is refused with the
    // busy message, and the user has to ask again.
    if (kind == UpdateCheckKind::background) gate_.pendingCheck = true;
    return UpdateRefusal{appName_ + lifecycle_texts::updatesDomainSuffix, 1, busyMessage_};
}

bool VorixAppUpdates::shouldPostponeRelaunch(std::function<void()> relaunch) {
    bool postpone = false;
    if (!isIdle()) {
        // Holding the closure is what postpones the relaunch; a later one replaces it. When idle,
        // the closure is not called here: returning false lets the framework go on by itself.
        gate_.deferredInstall = std::move(relaunch);
        postpone = true;
    }
    updateWaiting();
    return postpone;
}

void VorixAppUpdates::resumeWhenIdle() {
    if (isIdle()) {
        if (gate_.deferredInstall) {
            // A held relaunch takes precedence, and the waiting check is dropped with it.
            gate_.pendingCheck = false;
            // Emptied before the call, so a notice arriving during the install cannot run it a
            // second time.
            auto install = std::exchange(gate_.deferredInstall, nullptr);
            updateWaiting();
            // The relaunch quits through the quit review; nothing of this driver is touched after it.
            install();
            return;
        } else if (gate_.pendingCheck) {
            // Cleared before the check starts: if the controller asks mayPerformCheck and the
            // program is busy again, the flag set there survives.
            gate_.pendingCheck = false;
            if (controller_) controller_->checkInBackground();
        }
    }
    updateWaiting();
}

void VorixAppUpdates::checkForUpdates() {
    if (controller_) controller_->checkForUpdates();
}

// Derives waitingForIdle_ from the gate, so it has to run after each change of deferredInstall;
// listeners are told only when the answer flips.
void VorixAppUpdates::updateWaiting() {
    const bool waiting = static_cast<bool>(gate_.deferredInstall);
    if (waiting == waitingForIdle_) return;
    waitingForIdle_ = waiting;
    emit changed();
}

} // namespace pv
