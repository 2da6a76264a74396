/*
 * Runs a local HTTPS server for tests. Once per process it makes a throwaway CA and a localhost
 * server certificate with the openssl command, adds the CA to the process's default TLS
 * configuration and listens on an ephemeral port on every address. Each accepted socket becomes a
 * Connection that does the TLS handshake, optionally after a per-address delay. The Connection
 * parses one request head, records it, emits requestReceived and answers from the route table. An
 * HttpResponse can ask for a whole, chunked, truncated or never-sent reply.
 * shortenTimeoutOnceReceived hooks requestReceived to cut one chosen client reply's transfer
 * time-out to the stall interval once the server holds the request.
 */
#include "support/HttpsTestServer.h"
#include "support/TestFiles.h"

#include <QFile>
#include <QNetworkReply>
#include <QPointer>
#include <QProcess>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

#include <memory>

namespace t388test {

namespace {

// The generated test PKI. A non-empty error means the certificates and key are not usable.
struct Credentials
{
    QSslCertificate ca;
    QSslCertificate certificate;
    QSslKey key;
    QString error;
};

// Runs openssl in folder with the given arguments. It returns false if the process cannot start,
// runs past 60 s, crashes or exits non-zero. The error then holds the arguments, Qt's error text
// and openssl's merged output.
bool runOpenssl(const QString &folder, const QStringList &arguments, QString *error)
{
    QProcess process;
    process.setWorkingDirectory(folder);
    // Merged channels, so readAll in the error path also carries what openssl wrote to stderr.
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(QStringLiteral("openssl"), arguments);
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        *error = QStringLiteral("openssl %1 failed: %2 %3")
                     .arg(arguments.join(QLatin1Char(' ')), process.errorString(),
                          QString::fromLocal8Bit(process.readAll()));
        return false;
    }
    return true;
}

// Works in a temporary folder that is removed on return. It makes a self-signed CA valid for 2
// days and a localhost server certificate signed by it. Everything is read back into memory before
// the folder goes away.
Credentials generateCredentials()
{
    Credentials made;
    QTemporaryDir folder;
    if (!folder.isValid()) {
        made.error = QStringLiteral("no temporary folder for the test certificates");
        return made;
    }
    const QString dir = folder.path();
    QString names = QStringLiteral("DNS:localhost,IP:::1");
    for (int i = 1; i <= 9; ++i)
        names += QStringLiteral(",IP:127.0.0.%1").arg(i);
    {
        // Scoped so the file is closed and flushed before openssl reads it as -extfile.
        QFile ext(dir + QStringLiteral("/server.ext"));
        if (!ext.open(QIODevice::WriteOnly)) {
            made.error = QStringLiteral("cannot write the certificate extensions");
            return made;
        }
        // Leaf extensions: not a CA, and usable only for a server's TLS key exchange and
        // signatures.
        ext.write("basicConstraints=critical,CA:FALSE\n"
                  "keyUsage=critical,digitalSignature,keyEncipherment\n"
                  "extendedKeyUsage=serverAuth\n");
        ext.write("subjectAltName=" + names.toLatin1() + "\n");
    }
    // P-256 EC keys; -nodes leaves them unencrypted, so QSslKey can load them without a
    // passphrase.
    const QStringList ecKey = {QStringLiteral("-newkey"), QStringLiteral("ec"), QStringLiteral("-pkeyopt"),
                               QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes")};
    QString error;
    // Three steps: a self-signed CA with CA extensions, a server key with a signing request, and
    // the CA signing that request with server.ext applied. -CAcreateserial lets the signing step
    // create its serial file. The || chain stops at the first failure and keeps that step's error.
    if (!runOpenssl(dir,
                    QStringList{QStringLiteral("req"), QStringLiteral("-x509")} + ecKey
                        + QStringList{QStringLiteral("-keyout"), QStringLiteral("ca.key"), QStringLiteral("-out"),
                                      QStringLiteral("ca.pem"), QStringLiteral("-days"), QStringLiteral("2"),
                                      QStringLiteral("-subj"), QStringLiteral("/CN=T388 loopback test CA"),
                                      QStringLiteral("-addext"), QStringLiteral("basicConstraints=critical,CA:TRUE"),
                                      QStringLiteral("-addext"),
                                      QStringLiteral("keyUsage=critical,keyCertSign,cRLSign")},
                    &error)
        || !runOpenssl(dir,
                       QStringList{QStringLiteral("req")} + ecKey
                           + QStringList{QStringLiteral("-keyout"), QStringLiteral("server.key"),
                                         QStringLiteral("-out"), QStringLiteral("server.csr"), QStringLiteral("-subj"),
                                         QStringLiteral("/CN=localhost")},
                       &error)
        || !runOpenssl(dir,
                       {QStringLiteral("x509"), QStringLiteral("-req"), QStringLiteral("-in"),
                        QStringLiteral("server.csr"), QStringLiteral("-CA"), QStringLiteral("ca.pem"),
                        QStringLiteral("-CAkey"), QStringLiteral("ca.key"), QStringLiteral("-CAcreateserial"),
                        QStringLiteral("-out"), QStringLiteral("server.pem"), QStringLiteral("-days"),
                        QStringLiteral("2"), QStringLiteral("-extfile"), QStringLiteral("server.ext")},
                       &error)) {
        made.error = error;
        return made;
    }
    made.ca = QSslCertificate(readFile(dir + QStringLiteral("/ca.pem")), QSsl::Pem);
    made.certificate = QSslCertificate(readFile(dir + QStringLiteral("/server.pem")), QSsl::Pem);
    // The type must be Ec to match the keys made above; otherwise the key loads as null.
    made.key = QSslKey(readFile(dir + QStringLiteral("/server.key")), QSsl::Ec, QSsl::Pem);
    // Any piece that does not parse turns the whole result into an error.
    if (made.ca.isNull() || made.certificate.isNull() || made.key.isNull())
        made.error = QStringLiteral("the generated test certificates cannot be loaded");
    return made;
}

// Built on first use and then shared, so openssl runs at most once per process however many
// servers start. A failure is kept as well, so each later start() fails the same way without
// retrying.
const Credentials &credentials()
{
    static const Credentials made = generateCredentials();
    return made;
}

// Adds the CA once to the default configuration, which sockets created afterwards start from. Such
// clients then accept the server's chain without per-request setup.
void trustInThisProcess(const QSslCertificate &ca)
{
    QSslConfiguration config = QSslConfiguration::defaultConfiguration();
    if (config.caCertificates().contains(ca))
        return;
    config.addCaCertificate(ca);
    QSslConfiguration::setDefaultConfiguration(config);
}

// Text for the status line; codes not listed get the placeholder "Status".
QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 301:
        return "Moved Permanently";
    case 302:
        return "Found";
    case 303:
        return "See Other";
    case 307:
        return "Temporary Redirect";
    case 308:
        return "Permanent Redirect";
    case 400:
        return "Bad Request";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 500:
        return "Internal Server Error";
    case 503:
        return "Service Unavailable";
    default:
        return "Status";
    }
}

} // namespace

// Case-insensitive, first match wins. It gives an empty array when the header is absent, so use
// hasHeader to tell absence from an empty value.
QByteArray HttpRequest::header(const QByteArray &name) const
{
    for (const auto &h : headers) {
        if (h.first.compare(name, Qt::CaseInsensitive) == 0)
            return h.second;
    }
    return {};
}

bool HttpRequest::hasHeader(const QByteArray &name) const
{
    for (const auto &h : headers) {
        if (h.first.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

// Sets only the body and a Content-Type header; the status and every other field keep
// HttpResponse's defaults.
HttpResponse HttpResponse::ok(const QByteArray &body, const QByteArray &contentType)
{
    HttpResponse r;
    r.body = body;
    r.headers.append({"Content-Type", contentType});
    return r;
}

HttpResponse HttpResponse::json(const QByteArray &body)
{
    return ok(body, "application/json; charset=utf-8");
}

HttpResponse HttpResponse::text(const QByteArray &body)
{
    return ok(body, "text/plain; charset=utf-8");
}

// Plain text without a charset, with the given status.
HttpResponse HttpResponse::withStatus(int status, const QByteArray &body)
{
    HttpResponse r = ok(body, "text/plain");
    r.status = status;
    return r;
}

// A bodyless answer whose Location is the URL in encoded form.
HttpResponse HttpResponse::redirect(const QUrl &location, int status)
{
    HttpResponse r;
    r.status = status;
    r.headers.append({"Location", location.toEncoded()});
    return r;
}

// respond returns before writing anything, so the client gets no status line and waits on an open
// connection.
HttpResponse HttpResponse::stalled()
{
    HttpResponse r;
    r.stall = true;
    return r;
}

// The body is written chunkBytes at a time, one chunk every intervalMs, starting at once.
HttpResponse HttpResponse::slow(const QByteArray &body, int chunkBytes, int intervalMs)
{
    HttpResponse r = ok(body);
    r.chunkBytes = chunkBytes;
    r.chunkIntervalMs = intervalMs;
    return r;
}

// A body of bytes copies of fill, for transfers of a chosen size.
HttpResponse HttpResponse::filler(qint64 bytes, char fill)
{
    return ok(QByteArray(int(bytes), fill));
}

// Accepts plain TCP connections and hands the descriptor on for TLS.
class HttpsTestServer::Listener : public QTcpServer
{
public:
    // The server is both owner and QObject parent, so it outlives the listener.
    explicit Listener(HttpsTestServer *owner)
        : QTcpServer(owner)
        , m_owner(owner)
    {
    }

protected:
    // Overriding this bypasses QTcpServer's pending-connection queue, so each descriptor goes
    // straight to its own TLS socket.
    void incomingConnection(qintptr descriptor) override { m_owner->handleIncoming(descriptor); }

private:
    HttpsTestServer *m_owner;
};

// One TLS connection: reads one request, answers it and closes (Connection: close).
class HttpsTestServer::Connection : public QObject
{
public:
    // Parented to the server, so openConnections finds it among the server's children and it is
    // destroyed with the server at the latest.
    Connection(HttpsTestServer *server, qintptr descriptor)
        : QObject(server)
        , m_server(server)
    {
        m_socket = new QSslSocket(this);
        const Credentials &cred = credentials();
        QSslConfiguration config = QSslConfiguration::defaultConfiguration();
        config.setLocalCertificate(cred.certificate);
        // The chain includes the CA, so a client that trusts only the CA can build the path.
        config.setLocalCertificateChain({cred.certificate, cred.ca});
        config.setPrivateKey(cred.key);
        config.setPeerVerifyMode(QSslSocket::VerifyNone); // clients present no certificate
        // Only http/1.1 is offered in ALPN, so the client does not switch to HTTP/2, which
        // readMore cannot parse.
        config.setAllowedNextProtocols({QByteArrayLiteral("http/1.1")});
        m_socket->setSslConfiguration(config);
        // With no usable descriptor the object removes itself and never connects any handler.
        if (!m_socket->setSocketDescriptor(descriptor)) {
            deleteLater();
            return;
        }
        connect(m_socket, &QSslSocket::readyRead, this, [this] { readMore(); });
        connect(m_socket, &QSslSocket::disconnected, this, [this] { finish(); });
        connect(m_socket, &QAbstractSocket::errorOccurred, this, [this](QAbstractSocket::SocketError) {
            // Errors are ignored while the socket is still connected; only one that has left the
            // connected state ends the connection.
            if (m_socket->state() != QAbstractSocket::ConnectedState)
                finish();
        });
        // What the client sends meanwhile waits unread in the socket for the handshake. A
        // precise timer: a coarse one may end the hold early.
        if (const int delay = server->handshakeDelayFor(*m_socket); delay > 0)
            QTimer::singleShot(delay, Qt::PreciseTimer, m_socket, [this] { m_socket->startServerEncryption(); });
        else
            m_socket->startServerEncryption();
    }

    bool isOpen() const { return m_socket && m_socket->state() == QAbstractSocket::ConnectedState; }

private:
    // Both disconnected and errorOccurred can call this, so the flag makes it run once. Stopping
    // the timer keeps sendChunk from firing on an object already scheduled for deletion.
    void finish()
    {
        if (m_finished)
            return;
        m_finished = true;
        m_timer.stop();
        deleteLater();
    }

    void readMore()
    {
        if (m_socket->mode() == QSslSocket::UnencryptedMode)
            return; // a held handshake: the client's hello is for the handshake to read
        // After the one answer, further input is read and dropped so it does not pile up in the
        // socket.
        if (m_answered) {
            m_socket->readAll();
            return;
        }
        m_buffer += m_socket->readAll();
        // Only the head is read, up to the blank line; any request body is never parsed. More than
        // 64 KiB without that line drops the client.
        const int end = m_buffer.indexOf("\r\n\r\n");
        if (end < 0) {
            if (m_buffer.size() > 64 * 1024)
                m_socket->disconnectFromHost();
            return;
        }
        m_answered = true;
        HttpRequest request;
        // Split on LF, with each line trimmed, so CRLF and bare LF endings both parse.
        const QList<QByteArray> lines = m_buffer.left(end).split('\n');
        // Request line "GET /a?x=1 HTTP/1.1": the method, then the target, which is split into
        // path and query below.
        const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
        request.method = first.value(0);
        request.target = first.value(1);
        const int q = request.target.indexOf('?');
        request.path = q < 0 ? request.target : request.target.left(q);
        request.query = q < 0 ? QByteArray() : request.target.mid(q + 1);
        for (int i = 1; i < lines.size(); ++i) {
            const QByteArray line = lines.at(i).trimmed();
            const int colon = line.indexOf(':');
            // Lines with no colon or an empty name are skipped.
            if (colon <= 0)
                continue;
            request.headers.append({line.left(colon).trimmed(), line.mid(colon + 1).trimmed()});
        }
        QByteArray host = request.header("Host");
        if (host.startsWith('[')) {
            host = host.mid(1, host.indexOf(']') - 1);
        } else if (host.count(':') == 1) {
            host = host.left(host.indexOf(':'));
        }
        request.host = host;
        // Recorded before the signal, so receivers already see this request in requestCount. A
        // directly connected receiver runs before the route is looked up.
        m_server->m_requests.append(request);
        emit m_server->requestReceived(request);
        respond(m_server->answer(request));
    }

    void respond(const HttpResponse &response)
    {
        // A stall writes no status line at all; the connection stays open until the client gives
        // up.
        if (response.stall)
            return;
        QByteArray head =
            "HTTP/1.1 " + QByteArray::number(response.status) + ' ' + reasonPhrase(response.status) + "\r\n";
        for (const auto &h : response.headers)
            head += h.first + ": " + h.second + "\r\n";
        if (response.announceLength) {
            // A non-negative announcedLength replaces the real size, so Content-Length can differ
            // from the body sent.
            const qint64 length = response.announcedLength >= 0 ? response.announcedLength : response.body.size();
            head += "Content-Length: " + QByteArray::number(length) + "\r\n";
        }
        head += "Connection: close\r\n\r\n";
        m_socket->write(head);
        m_pending = response.body;
        // Writes only the first stallAfterBodyBytes bytes, e.g. 10 of a 100-byte body, then stays
        // connected and sends nothing more.
        if (response.stallAfterBodyBytes >= 0) {
            m_socket->write(m_pending.left(int(response.stallAfterBodyBytes)));
            m_pending.clear();
            return; // keep the connection open with nothing more to say
        }
        if (response.chunkBytes <= 0) {
            m_socket->write(m_pending);
            m_pending.clear();
            // disconnectFromHost waits for the queued bytes to be written before it closes.
            m_socket->disconnectFromHost();
            return;
        }
        m_chunkBytes = response.chunkBytes;
        // A negative interval is treated as 0.
        m_timer.setInterval(std::max(0, response.chunkIntervalMs));
        // m_answered lets respond run once per connection, so this timeout handler is connected
        // once.
        connect(&m_timer, &QTimer::timeout, this, [this] { sendChunk(); });
        sendChunk();
    }

    // Sends one chunk and closes after the last one. A 10-byte body with 4-byte chunks goes out as
    // 4, 4 and 2 bytes. A client that has gone stops the timer instead.
    void sendChunk()
    {
        if (!isOpen()) {
            m_timer.stop();
            return;
        }
        m_socket->write(m_pending.left(m_chunkBytes));
        m_pending.remove(0, m_chunkBytes);
        if (m_pending.isEmpty()) {
            m_timer.stop();
            m_socket->disconnectFromHost();
        } else if (!m_timer.isActive()) {
            // The first chunk goes out directly from respond; the timer is started only then and
            // keeps running for the rest.
            m_timer.start();
        }
    }

    HttpsTestServer *m_server;
    QSslSocket *m_socket = nullptr;
    // The request head gathered so far; only the head is used.
    QByteArray m_buffer;
    // Body bytes not yet written when chunking.
    QByteArray m_pending;
    QTimer m_timer;
    int m_chunkBytes = 0;
    // Set as soon as a full head is parsed, before the answer is built.
    bool m_answered = false;
    bool m_finished = false;
};

HttpsTestServer::HttpsTestServer(QObject *parent)
    : QObject(parent)
{
}

HttpsTestServer::~HttpsTestServer() = default;

// Fails with lastError-style text when the certificates could not be made, when Qt has no TLS
// backend, or when listening fails. A second call reuses the listener and keeps its port.
bool HttpsTestServer::start()
{
    const Credentials &cred = credentials();
    if (!cred.error.isEmpty()) {
        m_error = cred.error;
        return false;
    }
    if (!QSslSocket::supportsSsl()) {
        m_error = QStringLiteral("this Qt build has no TLS backend");
        return false;
    }
    trustInThisProcess(cred.ca);
    if (!m_listener)
        m_listener = new Listener(this);
    // Any address, so 127.0.0.x and ::1 all reach the one server.
    if (!m_listener->isListening() && !m_listener->listen(QHostAddress::Any, 0)) {
        m_error = m_listener->errorString();
        return false;
    }
    return true;
}

// 0 until start has created the listener.
quint16 HttpsTestServer::port() const
{
    return m_listener ? m_listener->serverPort() : 0;
}

QString HttpsTestServer::authority(const QString &host) const
{
    const QString shown = host.contains(QLatin1Char(':')) ? QStringLiteral("[%1]").arg(host) : host;
    return QStringLiteral("%1:%2").arg(shown).arg(port());
}

// pathAndQuery is appended as is, so it needs its leading slash.
QUrl HttpsTestServer::url(const QString &pathAndQuery, const QString &host) const
{
    return QUrl(QStringLiteral("https://%1%2").arg(authority(host), pathAndQuery));
}

QSslCertificate HttpsTestServer::caCertificate() const
{
    return credentials().ca;
}

// Wraps a fixed response in a handler that returns a copy for every request.
void HttpsTestServer::setRoute(const QByteArray &pathOrTarget, const HttpResponse &response)
{
    setRoute(pathOrTarget, Handler([response](const HttpRequest &) { return response; }));
}

// Replaces any existing route with the same key rather than adding a second one.
void HttpsTestServer::setRoute(const QByteArray &pathOrTarget, Handler handler)
{
    removeRoute(pathOrTarget);
    m_routes.append({pathOrTarget, std::move(handler)});
}

void HttpsTestServer::removeRoute(const QByteArray &pathOrTarget)
{
    // Walking backwards keeps the remaining indices valid while removing.
    for (int i = m_routes.size() - 1; i >= 0; --i) {
        if (m_routes.at(i).first == pathOrTarget)
            m_routes.removeAt(i);
    }
}

void HttpsTestServer::clearRoutes()
{
    m_routes.clear();
}

// An empty path counts every request. Otherwise it compares the path without the query, so
// "/a?x=1" counts for "/a".
int HttpsTestServer::requestCount(const QByteArray &path) const
{
    int count = 0;
    for (const HttpRequest &r : m_requests) {
        if (path.isEmpty() || r.path == path)
            ++count;
    }
    return count;
}

// Sanitizer builds run slower, so they get a longer stall time-out.
int HttpsTestServer::stallTimeoutMs()
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    return 3000;
#else
    // Where the server sends part of a body before it stalls, the time-out runs from the
    // request to the client's read of that part; a loaded machine can take a second there.
    return 2000;
#endif
}

int HttpsTestServer::openConnections() const
{
    int count = 0;
    for (QObject *child : children()) {
        // dynamic_cast skips the Listener and any other child; only connected sockets count.
        if (auto *c = dynamic_cast<Connection *>(child); c && c->isOpen())
            ++count;
    }
    return count;
}

// Replaces the delay for host; zero or a negative value just removes it.
void HttpsTestServer::setHandshakeDelay(const QString &host, int milliseconds)
{
    for (int i = m_handshakeDelays.size() - 1; i >= 0; --i) {
        if (m_handshakeDelays.at(i).first == host)
            m_handshakeDelays.removeAt(i);
    }
    if (milliseconds > 0)
        m_handshakeDelays.append({host, milliseconds});
}

int HttpsTestServer::handshakeDelayFor(const QSslSocket &socket) const
{
    // The server listens on any address, so IPv4 connections may show as IPv4-mapped.
    for (const auto &delay : m_handshakeDelays) {
        if (QHostAddress(delay.first).isEqual(socket.localAddress(), QHostAddress::ConvertV4MappedToIPv4))
            return delay.second;
    }
    return 0;
}

// The exact target with its query is tried first, then the bare path, so a route "/a?x=1" wins
// over "/a" for that request. Anything else gets 404 "no route".
HttpResponse HttpsTestServer::answer(const HttpRequest &request)
{
    for (const QByteArray &key : {request.target, request.path}) {
        for (const auto &route : m_routes) {
            if (route.first == key)
                return route.second(request);
        }
    }
    return HttpResponse::withStatus(404, "no route");
}

void HttpsTestServer::handleIncoming(qintptr descriptor)
{
    // The connection is owned by the server as parent and deletes itself when done.
    new Connection(this, descriptor);
}

namespace {

// Qt (6.4) keeps a reply's transfer time-out in a single-shot QTimer, the reply's only timer
// child, made when the request starts; it (re)starts it with the request's interval at the
// start and at each arrival of body data, through a queued call.
QTimer *transferTimerOf(QNetworkReply &reply)
{
    const QList<QTimer *> timers = reply.findChildren<QTimer *>(Qt::FindDirectChildrenOnly);
    // Any count other than exactly one gives nullptr, which restartShort reports as a failure.
    return timers.size() == 1 ? timers.first() : nullptr;
}

// Rebuilds the target from the reply's URL in encoded form so it compares byte for byte with the
// raw request line. The host is compared with the Host header minus its port.
bool isTransferOf(const QNetworkReply &reply, const HttpRequest &request)
{
    const QUrl url = reply.url();
    QByteArray target = url.path(QUrl::FullyEncoded).toUtf8();
    if (url.hasQuery())
        target += '?' + url.query(QUrl::FullyEncoded).toUtf8();
    return url.host().toUtf8() == request.host && target == request.target;
}

// Shared through a shared_ptr by every handler of one shortenTimeoutOnceReceived call, so it lives
// as long as any of them.
struct ShortTimeout
{
    // Picks the one request whose transfer is to be shortened.
    std::function<bool(const HttpRequest &)> chosen;
    bool received = false; // the chosen request reached the server
    bool watched = false;  // the firing of its timer is checked
};

// Restarts the reply's transfer timer with the short interval.
//
// Once the server has the request, no body data can have arrived yet, so the timer must be
// running with the patient interval the client armed. After an arrival it may be stopped:
// data that arrived later (read in Qt's HTTP thread, so its handling can come between an
// arrival's queued start and this call) stopped it and queued its start again; the call
// that follows that start (after the readyRead Qt emits for that data or for the last
// arrival of its burst) shortens it. Running, it has the patient interval or, restarted by
// a queued start after an earlier shortening, the short one.
//
// Otherwise the test fails and the transfer is ended at once, so the fault shows now
// rather than after the test's waits.
void restartShort(QNetworkReply &reply, ShortTimeout &state, bool afterArrival)
{
    if (reply.isFinished())
        return;
    const int patient = HttpsTestServer::patientTimeoutMs();
    const int stall = HttpsTestServer::stallTimeoutMs();
    const QString url = reply.url().toString();
    QTimer *timer = transferTimerOf(reply);
    if (!timer) {
        ADD_FAILURE() << "the reply for " << qPrintable(url)
                      << " has not exactly one timer, so Qt's transfer timer cannot be told apart";
        reply.abort();
        return;
    }
    const int interval = timer->interval();
    if (afterArrival && !timer->isActive())
        return;
    // Before an arrival only a running single-shot timer at the patient interval is accepted;
    // after an arrival the stall interval is accepted as well.
    if (!timer->isActive() || !timer->isSingleShot() || !(interval == patient || (afterArrival && interval == stall))) {
        ADD_FAILURE() << "the transfer of " << qPrintable(url) << " runs no transfer time-out of " << patient
                      << " ms (timer " << (timer->isActive() ? "running" : "stopped") << ", " << interval << " ms)";
        reply.abort();
        return;
    }
    // The timeout watcher is connected once per transfer, even though this runs after each
    // arrival.
    if (!state.watched) {
        state.watched = true;
        QObject::connect(timer, &QTimer::timeout, &reply, [timer, url, stall] {
            if (timer->interval() != stall) {
                ADD_FAILURE() << "the transfer of " << qPrintable(url) << " timed out after " << timer->interval()
                              << " ms: its timer was restarted with the request's interval where nothing "
                                 "shortened it again";
            }
        });
    }
    // start(stall) both sets the new interval and restarts the countdown from now.
    timer->start(stall);
}

} // namespace

// Acts only on the first request chosen by the predicate and finds the one unfinished reply of
// client that carries it. It shortens that reply's timer after Qt's own start and after each
// readyRead. The server-side handler uses client as its context, so it is dropped when client is
// destroyed.
void shortenTimeoutOnceReceived(HttpsTestServer &server, QObject &client,
                                std::function<bool(const HttpRequest &)> chosen)
{
    auto state = std::make_shared<ShortTimeout>();
    state->chosen = std::move(chosen);
    QObject::connect(&server, &HttpsTestServer::requestReceived, &client, [&client, state](const HttpRequest &request) {
        // Once one chosen request has arrived, later ones, including retries, are ignored.
        if (state->received || !state->chosen(request))
            return;
        state->received = true;
        QList<QNetworkReply *> transfers;
        // Replies anywhere under client count, found recursively; a reply not parented under
        // client is never seen.
        for (QNetworkReply *reply : client.findChildren<QNetworkReply *>()) {
            if (!reply->isFinished() && isTransferOf(*reply, request))
                transfers.append(reply);
        }
        // With zero or several candidates it fails without shortening anything, since it cannot
        // tell which timer to touch.
        if (transfers.size() != 1) {
            ADD_FAILURE() << "the request for " << request.target.constData() << " has " << transfers.size()
                          << " running transfers in the client, not one";
            return;
        }
        QNetworkReply *reply = transfers.first();
        // Queued, so each runs after the timer's start that Qt queued before it.
        QMetaObject::invokeMethod(
            reply, [reply, state] { restartShort(*reply, *state, false); }, Qt::QueuedConnection);
        // Uses reply as context, so the connection ends with the reply.
        QObject::connect(reply, &QNetworkReply::readyRead, reply, [reply, state] {
            QMetaObject::invokeMethod(
                reply, [reply, state] { restartShort(*reply, *state, true); }, Qt::QueuedConnection);
        });
    });
    // Checked when client is destroyed: a chosen request that never reached the server fails the
    // test.
    QObject::connect(&client, &QObject::destroyed, [state] {
        if (!state->received)
            ADD_FAILURE() << "no request chosen for the short time-out reached the server";
    });
}

} // namespace t388test
