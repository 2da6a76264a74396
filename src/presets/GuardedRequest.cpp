/*
 * Starts GET requests whose redirects must each pass a caller-supplied check and whose bodies can
 * be capped. Refusals are recorded as dynamic properties on the reply before it is aborted. The
 * query functions below read those properties back, so they are meaningful once the reply has
 * finished.
 */
#include "presets/GuardedRequest.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>

namespace t388net {

namespace {
// Dynamic property names set on a reply by the handlers below.
const char kRefusedRedirectProperty[] = "velquartRefusedRedirect";
const char kRefusedTargetProperty[] = "velquartRefusedRedirectTarget";
const char kTooLargeProperty[] = "velquartBodyTooLarge";
} // namespace

QNetworkReply *startGuardedGet(QNetworkAccessManager *network, QNetworkRequest request,
                               std::function<bool(const QUrl &)> trusted, qint64 bodyCap, int timeoutMs)
{
    // Under this policy Qt waits for redirectAllowed before following a redirect, so a redirect
    // that is not allowed is never requested.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::UserVerifiedRedirectPolicy);
    request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::AuthenticationReuseAttribute, QNetworkRequest::Manual);
    request.setTransferTimeout(timeoutMs);

    QNetworkReply *reply = network->get(request);
    // The reply is the context object, so the handler is disconnected when the reply is destroyed.
    QObject::connect(reply, &QNetworkReply::redirected, reply,
                     [reply, trusted = std::move(trusted)](const QUrl &target) {
                         if (trusted(target)) {
                             emit reply->redirectAllowed();
                             return;
                         }
                         // Both properties are set before abort, so they are already visible when
                         // the reply reports that it has finished.
                         reply->setProperty(kRefusedRedirectProperty, true);
                         reply->setProperty(kRefusedTargetProperty, target);
                         reply->abort();
                     });
    if (bodyCap > 0) {
        // A reply is aborted when either what has arrived or what the server announced passes the
        // cap; with a cap of 1000, an announced 5000 aborts at the first progress report even if
        // only 10 bytes have arrived. An unknown total (-1) never trips the cap.
        const auto refuseBeyondCap = [reply, bodyCap](qint64 received, qint64 announced) {
            if (received <= bodyCap && announced <= bodyCap)
                return;
            reply->setProperty(kTooLargeProperty, true);
            reply->abort();
        };
        // Qt throttles the progress signal, so the bytes that arrive just before a stall may
        // never be reported by it: every arrival of data is checked as well. Capped replies
        // are read only once finished, so what the reply holds is all that arrived.
        QObject::connect(reply, &QNetworkReply::readyRead, reply,
                         [reply, refuseBeyondCap] { refuseBeyondCap(reply->bytesAvailable(), -1); });
        QObject::connect(reply, &QNetworkReply::downloadProgress, reply, refuseBeyondCap);
    }
    return reply;
}

QUrl refusedRedirect(const QNetworkReply *reply)
{
    // Holds an empty address when no redirect was refused.
    return reply->property(kRefusedTargetProperty).toUrl();
}

bool redirectWasRefused(const QNetworkReply *reply)
{
    return reply->property(kRefusedRedirectProperty).toBool();
}

bool redirectLeftHttps(const QNetworkReply *reply)
{
    return redirectWasRefused(reply)
           && refusedRedirect(reply).scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) != 0;
}

QString insecureRedirectText()
{
    return QStringLiteral("Insecure redirect");
}

bool bodyWasTooLarge(const QNetworkReply *reply)
{
    return reply->property(kTooLargeProperty).toBool();
}

} // namespace t388net
