/*
 * Accepts connections on a worker thread, gathers each request until its declared body is
 * complete, records it and writes the script's answer before closing. The test's thread reads the
 * port and the requests and may swap the script meanwhile, so those three are shared under one
 * mutex. The server and its sockets belong to the worker thread, which is why they are set up and
 * destroyed through blocking calls into it.
 */
#pragma once

// A stand-in web service for tests: an HTTP listener on 127.0.0.1 (a port of its own choosing) on a
// thread of its own, which keeps every request's raw bytes as they arrived and answers each one from a
// script. Nothing else is ever called.

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QMutex>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <functional>

namespace pv::test {

class LoopbackRecorder {
public:
    // What to write back: raw bytes, then the connection closes.
    using Script = std::function<QByteArray(const QByteArray& request)>;

    // The length comes from the body itself: http(404) declares 0 and ends after the blank line.
    static QByteArray http(int status, const QByteArray& body = {}, const QByteArray& type = "application/json") {
        return "HTTP/1.1 " + QByteArray::number(status) + " Status\r\nContent-Type: " + type +
               "\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
    }

    explicit LoopbackRecorder(Script script) : script_(std::move(script)) {
        thread_.start();
        server_ = new QTcpServer;
        // Handlers with the server or its sockets as context run on the thread that owns them, so
        // the server must move before it listens.
        server_->moveToThread(&thread_);
        // Blocks until the listener is up, so port() is already filled in when the constructor
        // returns.
        QMetaObject::invokeMethod(
            server_,
            [this] {
                server_->listen(QHostAddress::LocalHost, 0);
                QObject::connect(server_, &QTcpServer::newConnection, server_, [this] { accept(); });
                const QMutexLocker lock(&mutex_);
                port_ = server_->serverPort();
            },
            Qt::BlockingQueuedConnection);
    }

    ~LoopbackRecorder() {
        // The server must be deleted on its own thread, while that thread's event loop still runs;
        // its remaining sockets are its children and go with it. Only then may the loop quit.
        QMetaObject::invokeMethod(server_, [this] { delete server_; }, Qt::BlockingQueuedConnection);
        thread_.quit();
        thread_.wait();
    }

    quint16 port() const {
        const QMutexLocker lock(&mutex_);
        return port_;
    }
    QList<QByteArray> requests() const {
        const QMutexLocker lock(&mutex_);
        return requests_;
    }
    // How many requests began with `start` ("GET /v1/capture-config/").
    int count(const QByteArray& start) const {
        int n = 0;
        for (const QByteArray& request : requests())
            if (request.startsWith(start)) ++n;
        return n;
    }
    // Applies to requests completed afterwards; one already being answered keeps the copy it took.
    void setScript(Script script) {
        const QMutexLocker lock(&mutex_);
        script_ = std::move(script);
    }

private:
    void accept() {
        while (QTcpSocket* socket = server_->nextPendingConnection()) {
            // Shared with the readyRead handler, so the bytes gathered so far last from one call
            // to the next.
            auto buffer = std::make_shared<QByteArray>();
            QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer] {
                buffer->append(socket->readAll());
                const qsizetype head = buffer->indexOf("\r\n\r\n");
                // The headers may arrive in pieces; wait for the blank line that ends them.
                if (head < 0) return;
                qsizetype length = 0;
                // Splitting at '\n' leaves a '\r' on the line, which trimmed() removes; 15 is the
                // length of "content-length:". Without that header the body counts as empty.
                for (const QByteArray& line : buffer->left(head).split('\n'))
                    if (line.toLower().startsWith("content-length:")) length = line.mid(15).trimmed().toLongLong();
                // With head at 60 and a length of 10, the request is complete at 74 bytes.
                if (buffer->size() < head + 4 + length) return;
                Script script;
                {
                    // Recorded before the answer is written, so a client that has its answer finds
                    // its request in requests(). The script is copied here and run after the lock
                    // is released, because one that calls requests() or setScript() would
                    // otherwise deadlock.
                    const QMutexLocker lock(&mutex_);
                    requests_.append(*buffer);
                    script = script_;
                }
                socket->write(script ? script(*buffer) : http(500));
                socket->disconnectFromHost();
            });
        }
    }

    mutable QMutex mutex_;
    Script script_;
    QList<QByteArray> requests_;
    quint16 port_ = 0;
    QThread thread_;
    QTcpServer* server_ = nullptr;
};

} // namespace pv::test
