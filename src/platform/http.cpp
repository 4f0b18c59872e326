/*
 * Fetches a text document over HTTP with a blocking wait: the request runs in a local QEventLoop
 * that is left when the reply finishes. While it waits, the body is gathered piece by piece up to
 * maxBytes. A single-shot timer and an optional cancel flag, checked every 20 ms, abort the reply
 * and turn the result into an empty string.
 */
#include "platform/http.h"

#include <QByteArray>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrl>

#include <memory>

namespace gw::platform {

std::string fetchText(const std::string& url, const FetchOptions& options) {
    // StrictMode rejects malformed addresses, and a relative address has no host to ask, so both
    // give an empty result without any request.
    const QUrl address(QString::fromStdString(url), QUrl::StrictMode);
    if (!address.isValid() || address.isRelative())
        return {};

    QNetworkAccessManager manager;
    QNetworkRequest request(address);
    // Redirects are followed, except ones that would go from HTTPS down to plain HTTP.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute,
                         QNetworkRequest::AlwaysNetwork);
    // The reply is declared after the manager, so it is destroyed before it.
    std::unique_ptr<QNetworkReply> reply(manager.get(request));

    QByteArray body;
    bool timedOut = false;
    QEventLoop loop;
    QTimer deadline;
    deadline.setSingleShot(true);

    QObject::connect(reply.get(), &QNetworkReply::readyRead, &loop, [&] {
        // Reads only the room that is left: with maxBytes 65536 and 60000 bytes already held, at
        // most 5536 more are taken.
        body += reply->read(static_cast<qint64>(options.maxBytes) - body.size());
        if (static_cast<std::size_t>(body.size()) >= options.maxBytes)
            reply->abort(); // enough read: keep what we have
    });
    QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QObject::connect(&deadline, &QTimer::timeout, &loop, [&] {
        timedOut = true;
        reply->abort();
    });

    // The caller may give up: looked at now and then.
    bool cancelled = false;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, &loop, [&] {
        if (options.cancel && options.cancel->load()) {
            cancelled = true;
            reply->abort();
        }
    });

    // A reply that has already finished would never emit finished again, so the loop is entered
    // only while it is still running.
    if (!reply->isFinished()) {
        deadline.start(options.timeout);
        if (options.cancel)
            watch.start(20);
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    }
    deadline.stop();
    watch.stop();

    if (timedOut || cancelled)
        return {};
    // An answer of the server has a status code, whatever it is; a failed connection has none.
    if (!reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid())
        return {};
    // Data that arrived but was not yet read when finished fired is picked up here, still within
    // maxBytes.
    if (static_cast<std::size_t>(body.size()) < options.maxBytes)
        body += reply->read(static_cast<qint64>(options.maxBytes) - body.size());
    return body.toStdString();
}

} // namespace gw::platform
