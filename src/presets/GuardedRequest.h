#pragma once

// GET requests that keep to trusted places, shared by the updater and the preset catalogue.

#include <QNetworkRequest>
#include <QString>
#include <QUrl>

#include <functional>

class QNetworkAccessManager;
class QNetworkReply;

namespace t388net {

// A transfer is given up after this long without any data.
constexpr int kTransferTimeoutMs = 30000;

// Sends `request` as a GET. Every redirect is vetted with `trusted` before it is followed,
// so no request leaves the trusted places; no cookie or stored credential goes with it; the
// transfer is given up after `timeoutMs` without data; a body larger than `bodyCap` bytes
// (0: no cap) is aborted on the arrival that passes the cap. Both refusals mark the reply
// (see below) before aborting it. The cap counts the bytes the reply holds, so a capped
// reply is read only once it has finished.
QNetworkReply *startGuardedGet(QNetworkAccessManager *network, QNetworkRequest request,
                               std::function<bool(const QUrl &)> trusted, qint64 bodyCap, int timeoutMs);

// The redirect target the reply was stopped for, or an empty address.
QUrl refusedRedirect(const QNetworkReply *reply);
bool redirectWasRefused(const QNetworkReply *reply);
// True when the refused redirect left https (for plain http). That is a transport failure,
// reported with insecureRedirectText() as Qt's no-less-safe redirect policy reports it.
bool redirectLeftHttps(const QNetworkReply *reply);
QString insecureRedirectText();
// True when the reply was stopped for a body beyond its cap.
bool bodyWasTooLarge(const QNetworkReply *reply);

} // namespace t388net
