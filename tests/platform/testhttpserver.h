#pragma once
// A tiny HTTP server on 127.0.0.1 for tests, served by the test's own event loop: every request
// gets the same answer. It works while the code under test waits in a nested event loop.

#include <QByteArray>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>

#include <string>

namespace gw::test {

class TestHttpServer : public QObject {
public:
    enum class Mode { Answer, Silent };

    TestHttpServer() {
        server_.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&server_, &QTcpServer::newConnection, this, [this] { accept(); });
    }

    // The answer to every request.
    void answer(int status, const QByteArray& body) {
        mode_ = Mode::Answer;
        status_ = status;
        body_ = body;
    }
    // Accept connections and never answer.
    void silent() { mode_ = Mode::Silent; }

    bool listening() const { return server_.isListening(); }
    quint16 port() const { return server_.serverPort(); }
    std::string root() const { return "http://127.0.0.1:" + std::to_string(port()) + "/"; }
    const QByteArray& lastRequestLine() const { return requestLine_; }
    int requests() const { return requests_; }

private:
    void accept() {
        while (QTcpSocket* socket = server_.nextPendingConnection()) {
            socket->setParent(this);
            QObject::connect(socket, &QTcpSocket::readyRead, this, [this, socket] {
                buffer_ += socket->readAll();
                if (!buffer_.contains("\r\n\r\n"))
                    return;
                requestLine_ = buffer_.left(buffer_.indexOf("\r\n"));
                buffer_.clear();
                ++requests_;
                if (mode_ == Mode::Silent)
                    return;
                const QByteArray reason = status_ == 200 ? "OK" : "Error";
                QByteArray reply = "HTTP/1.1 " + QByteArray::number(status_) + " " + reason +
                                   "\r\nContent-Type: text/plain\r\nContent-Length: " +
                                   QByteArray::number(body_.size()) +
                                   "\r\nConnection: close\r\n\r\n" + body_;
                socket->write(reply);
                socket->disconnectFromHost();
            });
        }
    }

    QTcpServer server_;
    Mode mode_ = Mode::Answer;
    int status_ = 200;
    QByteArray body_;
    QByteArray buffer_;
    QByteArray requestLine_;
    int requests_ = 0;
};

// A port on 127.0.0.1 where nothing listens (taken from a server that is closed at once).
inline quint16 unusedPort() {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const quint16 port = probe.serverPort();
    probe.close();
    return port;
}

} // namespace gw::test
