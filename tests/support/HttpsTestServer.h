#pragma once
// An in-process HTTPS server on loopback for network tests.
//
// The certificate authority and the server certificate are generated once per test
// process with the openssl command in a temporary folder. The certificate names
// "localhost", 127.0.0.1 to 127.0.0.9 and ::1, so tests can play several hosts on one
// server (the port is the same for all of them). The CA is trusted only inside the test
// process: start() adds it to the default TLS configuration, which every
// QNetworkAccessManager of the process uses. TLS errors are never ignored.
//
// Typical use:
//   HttpsTestServer server;
//   ASSERT_TRUE(server.start()) << server.errorText();
//   server.setRoute("/repos/x", HttpResponse::json(R"({"a":1})"));
//   QUrl url = server.url("/repos/x", "127.0.0.2");
//   ... server.requests() ...

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPair>
#include <QSslCertificate>
#include <QSslKey>
#include <QString>
#include <QUrl>
#include <functional>

class QSslSocket;
class QTcpServer;

namespace t388test {

using HttpHeaders = QList<QPair<QByteArray, QByteArray>>;

// One request as the server received it.
struct HttpRequest
{
    QByteArray method;
    QByteArray target;   // path and query as sent
    QByteArray path;     // target without the query
    QByteArray query;    // text after '?', empty when none
    QByteArray host;     // the Host header's host without the port
    HttpHeaders headers; // in the order received, names as sent

    // Value of the first header with this name (ignoring case); empty when missing.
    QByteArray header(const QByteArray &name) const;
    bool hasHeader(const QByteArray &name) const;
};

// What the server answers. The static makers cover the usual cases; fields can be
// combined freely.
struct HttpResponse
{
    int status = 200;
    HttpHeaders headers;
    QByteArray body;
    // Content-Length: announced by default with the body's real length. A value of 0 or
    // more announces that length instead; announceLength false sends no length and ends
    // the body by closing the connection.
    bool announceLength = true;
    qint64 announcedLength = -1;
    // Send nothing at all and keep the connection open (a server that never answers).
    bool stall = false;
    // Send the head and this many body bytes, then nothing more (connection kept open).
    qint64 stallAfterBodyBytes = -1;
    // Send the body in pieces of this size with this pause between them (0 = at once).
    int chunkBytes = 0;
    int chunkIntervalMs = 0;

    static HttpResponse ok(const QByteArray &body, const QByteArray &contentType = "application/octet-stream");
    static HttpResponse json(const QByteArray &body);
    static HttpResponse text(const QByteArray &body);
    static HttpResponse withStatus(int status, const QByteArray &body = {});
    static HttpResponse redirect(const QUrl &location, int status = 302);
    static HttpResponse stalled();
    static HttpResponse slow(const QByteArray &body, int chunkBytes, int intervalMs);
    static HttpResponse filler(qint64 bytes, char fill = 'x');
};

class HttpsTestServer : public QObject
{
    Q_OBJECT
public:
    using Handler = std::function<HttpResponse(const HttpRequest &)>;

    explicit HttpsTestServer(QObject *parent = nullptr);
    ~HttpsTestServer() override;

    // Creates (once per process) the CA and the server certificate, trusts the CA in
    // this process and listens on a free port. False with errorText() on failure.
    bool start();
    QString errorText() const { return m_error; }

    quint16 port() const;
    // "host:port", e.g. "127.0.0.1:43121".
    QString authority(const QString &host = QStringLiteral("127.0.0.1")) const;
    // https://host:port followed by the path (and query).
    QUrl url(const QString &pathAndQuery, const QString &host = QStringLiteral("127.0.0.1")) const;

    QSslCertificate caCertificate() const;

    // Routes match the whole target (path and query) first, then the path alone.
    // Anything else gets 404.
    void setRoute(const QByteArray &pathOrTarget, const HttpResponse &response);
    void setRoute(const QByteArray &pathOrTarget, Handler handler);
    void removeRoute(const QByteArray &pathOrTarget);
    void clearRoutes();

    QList<HttpRequest> requests() const { return m_requests; }
    // Requests whose path equals the given one (all requests for an empty path).
    int requestCount(const QByteArray &path = {}) const;
    void clearRequests() { m_requests.clear(); }
    // Connections still open (stalled or slow answers in progress).
    int openConnections() const;

    // Holds the TLS handshake of each connection made to this address (one of the
    // loopback addresses above) back for that long before it starts, as a slow network or
    // a busy machine may; 0 ends it. The request arrives only after the handshake.
    void setHandshakeDelay(const QString &host, int milliseconds);
    void clearHandshakeDelays() { m_handshakeDelays.clear(); }

    // The transfer time-out of a transfer whose expected end is its time-out, counted from
    // the moment the server has the request (see shortenTimeoutOnceReceived): short, yet
    // longer than a loaded machine takes from the server's answer to the client's read.
    static int stallTimeoutMs();
    // A handshake delay past the short time-out: a client that counted that time-out from
    // the request's start would give up before the server has the request.
    static int heldHandshakeMs() { return stallTimeoutMs() + 1000; }
    // The transfer time-out of every other transfer: a loaded machine can pause for
    // seconds between two reads, so this only bounds how long a fault takes to show.
    static constexpr int patientTimeoutMs() { return 60000; }
    // How long a test waits for transfers to end: past a patient time-out, so a fault that
    // leaves a transfer waiting shows as that time-out, not as a test that gave up first.
    static constexpr int patientWaitMs() { return patientTimeoutMs() + 30000; }

signals:
    void requestReceived(const t388test::HttpRequest &request);

private:
    class Listener;
    class Connection;
    friend class Connection;

    HttpResponse answer(const HttpRequest &request);
    void handleIncoming(qintptr descriptor);
    int handshakeDelayFor(const QSslSocket &socket) const;

    Listener *m_listener = nullptr;
    QString m_error;
    QList<QPair<QByteArray, Handler>> m_routes;
    QList<HttpRequest> m_requests;
    QList<QPair<QString, int>> m_handshakeDelays;
};

// Gives one transfer of `client` the short stall time-out, counted from the moment this
// server has its request: the first request the server receives for which `chosen` holds.
// The client creates every request with the patient time-out, which Qt counts from the
// request's start, through the connect and the TLS handshake; once the server has the
// request, the reply's own transfer timer is restarted with the short interval, and again
// after each arrival of body data, where Qt restarts it with the request's interval. So the
// client's real time-out still ends the transfer, and a loaded machine's slow handshake
// does not.
//
// The test fails where the client did not arm the patient time-out on that request (none,
// or another), where Qt's transfer timer is not where this expects it, where the timer
// fires with another interval than the short one (Qt re-armed it somewhere not followed
// here), and, when the client goes, where no chosen request reached the server.
void shortenTimeoutOnceReceived(HttpsTestServer &server, QObject &client,
                                std::function<bool(const HttpRequest &)> chosen);

// Gives the short time-out (see above) to the first transfer whose request reaches the
// server while the client's status() reads `during` (a client sets its status just before
// each request); every other transfer keeps the patient one.
template <class Client, class Status>
void shortenTimeoutDuring(HttpsTestServer &server, Client &client, Status status, const QString &during)
{
    shortenTimeoutOnceReceived(server, client,
                               [&client, status, during](const HttpRequest &) { return (client.*status)() == during; });
}

} // namespace t388test
