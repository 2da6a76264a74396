// The loopback HTTPS server that the network tests rely on: routes, recording, timing
// behaviours and, above all, real certificate checking.
#include "support/HttpsTestServer.h"

#include <QElapsedTimer>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QSslConfiguration>
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

using t388test::HttpRequest;
using t388test::HttpResponse;
using t388test::HttpsTestServer;

namespace {

struct Fetched
{
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
    int status = 0;
    QByteArray body;
    QUrl finalUrl;
    qint64 elapsedMs = 0;
};

// Patient unless a fetch waits for a stall: a time-out then only bounds how long a fault
// takes to show.
Fetched fetch(QNetworkAccessManager &network, QNetworkRequest request,
              int transferTimeoutMs = HttpsTestServer::patientTimeoutMs())
{
    request.setTransferTimeout(transferTimeoutMs);
    QElapsedTimer clock;
    clock.start();
    QNetworkReply *reply = network.get(request);
    QSignalSpy finished(reply, &QNetworkReply::finished);
    EXPECT_TRUE(finished.wait(HttpsTestServer::patientWaitMs()));
    Fetched out;
    out.error = reply->error();
    out.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    out.body = reply->readAll();
    out.finalUrl = reply->url();
    out.elapsedMs = clock.elapsed();
    reply->deleteLater();
    return out;
}

// A fetch whose expected end is its time-out: armed with `transferTimeoutMs` (patient, as the
// clients under test arm theirs), made short once the server has the request.
Fetched fetchUntilStalled(HttpsTestServer &server, const QNetworkRequest &request,
                          int transferTimeoutMs = HttpsTestServer::patientTimeoutMs())
{
    QNetworkAccessManager network;
    t388test::shortenTimeoutOnceReceived(server, network, [](const HttpRequest &) { return true; });
    return fetch(network, request, transferTimeoutMs);
}

// A patient fetch none of whose requests is chosen for the short time-out.
void fetchChoosingNone(HttpsTestServer &server, const QNetworkRequest &request)
{
    QNetworkAccessManager network;
    t388test::shortenTimeoutOnceReceived(server, network, [](const HttpRequest &) { return false; });
    fetch(network, request);
}

bool endedByTimeout(QNetworkReply::NetworkError error)
{
    // Qt's transfer time-out aborts the reply.
    return error == QNetworkReply::OperationCanceledError || error == QNetworkReply::TimeoutError;
}

class HttpsTestServerTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(server.start()) << qPrintable(server.errorText()); }

    HttpsTestServer server;
    QNetworkAccessManager network;
};

TEST_F(HttpsTestServerTest, ServesRoutesOnSeveralLoopbackHostsAndRecordsRequests)
{
    server.setRoute("/a/b", HttpResponse::json(R"({"ok":true})"));
    for (const QString &host :
         {QStringLiteral("127.0.0.1"), QStringLiteral("127.0.0.2"), QStringLiteral("127.0.0.9")}) {
        QNetworkRequest request(server.url(QStringLiteral("/a/b?ref=main"), host));
        request.setRawHeader("X-Probe", "1");
        const Fetched got = fetch(network, request);
        EXPECT_EQ(got.error, QNetworkReply::NoError) << qPrintable(host);
        EXPECT_EQ(got.status, 200);
        EXPECT_EQ(got.body, QByteArray(R"({"ok":true})"));
    }
    ASSERT_EQ(server.requestCount("/a/b"), 3);
    const HttpRequest first = server.requests().first();
    EXPECT_EQ(first.method, QByteArray("GET"));
    EXPECT_EQ(first.target, QByteArray("/a/b?ref=main"));
    EXPECT_EQ(first.path, QByteArray("/a/b"));
    EXPECT_EQ(first.query, QByteArray("ref=main"));
    EXPECT_EQ(first.host, QByteArray("127.0.0.1"));
    EXPECT_EQ(first.header("x-probe"), QByteArray("1"));
    EXPECT_EQ(server.requests().at(1).host, QByteArray("127.0.0.2"));
    EXPECT_FALSE(first.hasHeader("Authorization"));
}

TEST_F(HttpsTestServerTest, FullTargetRouteWinsAndUnknownPathsAre404)
{
    server.setRoute("/x", HttpResponse::text("path"));
    server.setRoute("/x?q=1", HttpResponse::text("target"));
    EXPECT_EQ(fetch(network, QNetworkRequest(server.url(QStringLiteral("/x?q=1")))).body, QByteArray("target"));
    EXPECT_EQ(fetch(network, QNetworkRequest(server.url(QStringLiteral("/x?q=2")))).body, QByteArray("path"));
    const Fetched missing = fetch(network, QNetworkRequest(server.url(QStringLiteral("/nothing"))));
    EXPECT_EQ(missing.status, 404);
    EXPECT_EQ(missing.error, QNetworkReply::ContentNotFoundError);

    server.setRoute("/dyn", [](const HttpRequest &r) { return HttpResponse::text("host " + r.host); });
    EXPECT_EQ(fetch(network, QNetworkRequest(server.url(QStringLiteral("/dyn"), QStringLiteral("127.0.0.3")))).body,
              QByteArray("host 127.0.0.3"));
}

TEST_F(HttpsTestServerTest, CertificateIsCheckedNotIgnored)
{
    server.setRoute("/a", HttpResponse::text("x"));
    // The CA is trusted only through this process's default configuration: a request
    // that uses the system CAs alone is refused.
    QNetworkRequest systemOnly(server.url(QStringLiteral("/a")));
    QSslConfiguration config = QSslConfiguration::defaultConfiguration();
    config.setCaCertificates(QSslConfiguration::systemCaCertificates());
    systemOnly.setSslConfiguration(config);
    EXPECT_EQ(fetch(network, systemOnly).error, QNetworkReply::SslHandshakeFailedError);

    // A name the certificate does not carry is refused as well.
    EXPECT_EQ(fetch(network, QNetworkRequest(server.url(QStringLiteral("/a"), QStringLiteral("127.0.0.10")))).error,
              QNetworkReply::SslHandshakeFailedError);
    EXPECT_EQ(server.requestCount("/a"), 0);
}

TEST_F(HttpsTestServerTest, RedirectsAreAnsweredWithLocation)
{
    server.setRoute("/from", HttpResponse::redirect(server.url(QStringLiteral("/to"), QStringLiteral("127.0.0.4"))));
    server.setRoute("/to", HttpResponse::text("arrived"));
    const Fetched got = fetch(network, QNetworkRequest(server.url(QStringLiteral("/from"))));
    EXPECT_EQ(got.body, QByteArray("arrived"));
    EXPECT_EQ(got.finalUrl, server.url(QStringLiteral("/to"), QStringLiteral("127.0.0.4")));
    ASSERT_EQ(server.requestCount(), 2);
    EXPECT_EQ(server.requests().at(1).host, QByteArray("127.0.0.4"));
}

// A stalled transfer ends by its short time-out counted from the server's receipt of the
// request (and from each arrival of data), also where the server held its TLS handshake
// back for longer than that time-out.
TEST_F(HttpsTestServerTest, StallsEndByTheShortTimeOutCountedFromTheRequest)
{
    HttpResponse partial = HttpResponse::ok(QByteArray(1000, 'p'));
    partial.stallAfterBodyBytes = 10;
    const int held = HttpsTestServer::heldHandshakeMs();
    struct Row
    {
        const char *name;
        HttpResponse response;
        int status; // 0: no answer
        int handshakeDelayMs;
    };
    const Row rows[] = {
        {"no answer", HttpResponse::stalled(), 0, 0},
        {"part of a body", partial, 200, 0},
        {"no answer after a held handshake", HttpResponse::stalled(), 0, held},
        {"part of a body after a held handshake", partial, 200, held},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        server.clearRequests();
        server.setRoute("/stall", row.response);
        server.setHandshakeDelay(QStringLiteral("127.0.0.1"), row.handshakeDelayMs);
        QElapsedTimer clock;
        qint64 receivedAtMs = -1;
        QObject receipt;
        QObject::connect(&server, &HttpsTestServer::requestReceived, &receipt, [&] { receivedAtMs = clock.elapsed(); });
        clock.start();
        const Fetched got = fetchUntilStalled(server, QNetworkRequest(server.url(QStringLiteral("/stall"))));
        const qint64 endedAtMs = clock.elapsed();

        EXPECT_TRUE(endedByTimeout(got.error)) << got.error;
        EXPECT_EQ(got.status, row.status);
        ASSERT_EQ(server.requestCount("/stall"), 1) << "the request reached the server";
        EXPECT_GE(receivedAtMs, row.handshakeDelayMs) << "the handshake was held";
        EXPECT_GE(endedAtMs - receivedAtMs, HttpsTestServer::stallTimeoutMs() / 2); // coarse timers
        EXPECT_LT(endedAtMs - receivedAtMs, HttpsTestServer::patientTimeoutMs() / 2) << "ended by the short time-out";
    }
}

// Shortening a time-out the client never armed would let a client without one pass as a
// slow time-out: such a transfer fails the test (and is ended at once), as does a short
// time-out given to no request that reached the server.
TEST_F(HttpsTestServerTest, ShortTimeOutNeedsThePatientOneArmedByTheClient)
{
    server.setRoute("/stall", HttpResponse::stalled());
    const QNetworkRequest request(server.url(QStringLiteral("/stall")));
    EXPECT_NONFATAL_FAILURE(fetchUntilStalled(server, request, 0), "runs no transfer time-out of");
    EXPECT_NONFATAL_FAILURE(fetchUntilStalled(server, request, HttpsTestServer::patientTimeoutMs() / 2),
                            "runs no transfer time-out of");
    EXPECT_EQ(server.requestCount("/stall"), 2);

    server.setRoute("/a", HttpResponse::text("x"));
    EXPECT_NONFATAL_FAILURE(fetchChoosingNone(server, QNetworkRequest(server.url(QStringLiteral("/a")))),
                            "no request chosen for the short time-out reached the server");
}

TEST_F(HttpsTestServerTest, SlowAndUnannouncedBodiesArriveWhole)
{
    QByteArray body;
    for (int i = 0; i < 5000; ++i)
        body += char('a' + i % 26);
    server.setRoute("/slow", HttpResponse::slow(body, 1000, 40));
    const Fetched slow = fetch(network, QNetworkRequest(server.url(QStringLiteral("/slow"))));
    EXPECT_EQ(slow.error, QNetworkReply::NoError);
    EXPECT_EQ(slow.body, body);
    EXPECT_GE(slow.elapsedMs, 120); // four pauses between five pieces

    HttpResponse open = HttpResponse::filler(3 * 1024 * 1024);
    open.announceLength = false;
    server.setRoute("/big", open);
    const Fetched big = fetch(network, QNetworkRequest(server.url(QStringLiteral("/big"))));
    EXPECT_EQ(big.error, QNetworkReply::NoError);
    EXPECT_EQ(big.body.size(), 3 * 1024 * 1024);
}

} // namespace
