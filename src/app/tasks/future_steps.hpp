#pragma once

// Awaiting work on another thread from the GUI thread: the continuation runs in the owner's thread once the
// future has finished, and never after the owner is gone (its watcher is the owner's child).

#include <QFuture>
#include <QFutureWatcher>
#include <QObject>
#include <QPromise>

#include <utility>

namespace pv {

template <class T, class F> void whenFinished(QObject* owner, QFuture<T> future, F next) {
    auto* watcher = new QFutureWatcher<T>(owner);
    QObject::connect(watcher, &QFutureWatcherBase::finished, owner, [watcher, next = std::move(next)]() mutable {
        watcher->deleteLater();
        next(watcher->future());
    });
    watcher->setFuture(std::move(future));
}

inline QFuture<void> finishedFuture() {
    QPromise<void> promise;
    promise.start();
    promise.finish();
    return promise.future();
}

} // namespace pv
