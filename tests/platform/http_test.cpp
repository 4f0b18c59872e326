// The HTTP fetch against a server of the test on 127.0.0.1.

#include "platform/http.h"
#include "platform/testhttpserver.h"

#include <QElapsedTimer>
#include <QTest>

using gw::platform::fetchText;
using gw::test::TestHttpServer;

// Each slot starts its own TestHttpServer, so no state passes between cases. fetchText returns the
// body whatever the status, and an empty string for a refused connection, a bad address or a
// timeout.
class HttpTest : public QObject {
    Q_OBJECT
private slots:
    void answerBodyIsReturned() {
        TestHttpServer server;
        QVERIFY(server.listening());
        // The CR LF in the body checks that line ends come back unchanged.
        server.answer(200, "0.4\r\nmore text");
        QCOMPARE(fetchText(server.root() + "gridwellupdate.upd"), std::string("0.4\r\nmore text"));
        // The request line shows a GET sent for the path of the URL as given.
        QCOMPARE(server.lastRequestLine(), QByteArray("GET /gridwellupdate.upd HTTP/1.1"));
    }

    void errorPageBodyIsReturned() {
        TestHttpServer server;
        // A 404 still yields its page text rather than an empty string.
        server.answer(404, "<html><body>Not Found</body></html>");
        QCOMPARE(fetchText(server.root() + "x"),
                 std::string("<html><body>Not Found</body></html>"));
    }

    void bytesArePassedUnchanged() {
        TestHttpServer server;
        // The explicit size 6 keeps the zero byte that a plain C string would stop at, next to
        // bytes above 0x7f.
        const QByteArray bytes("0.5\xe9\x00\xff", 6);
        server.answer(200, bytes);
        QCOMPARE(fetchText(server.root()), bytes.toStdString());
    }

    void noServerGivesEmptyText() {
        // unusedPort's probe server was closed at once, so the connection is refused.
        const std::string url =
            "http://127.0.0.1:" + std::to_string(gw::test::unusedPort()) + "/gridwellupdate.upd";
        QCOMPARE(fetchText(url), std::string());
    }

    void badAddressGivesEmptyText() {
        QCOMPARE(fetchText(""), std::string());
        QCOMPARE(fetchText("not an address"), std::string());
    }

    void silentServerTimesOutAsAFailure() {
        TestHttpServer server;
        // The server reads the request but never writes a reply.
        server.silent();
        QElapsedTimer clock;
        clock.start();
        gw::platform::FetchOptions options;
        options.timeout = std::chrono::milliseconds(300);
        QCOMPARE(fetchText(server.root(), options), std::string());
        // The lower bound allows timer slack below 300 ms; the upper one shows the wait ended near
        // the option's value.
        QVERIFY(clock.elapsed() >= 250);
        QVERIFY(clock.elapsed() < 5000);
        // One request counted: no retry after the timeout.
        QCOMPARE(server.requests(), 1);
    }

    void longAnswerIsCut() {
        TestHttpServer server;
        server.answer(200, QByteArray(100000, '7'));
        gw::platform::FetchOptions options;
        options.maxBytes = 1000;
        // maxBytes keeps the first 1000 of 100000 bytes instead of failing.
        QCOMPARE(fetchText(server.root(), options), std::string(1000, '7'));
    }
};

QTEST_MAIN(HttpTest)
#include "http_test.moc"
