// The loopback HTTPS server that the network tests rely on: routes, recording, timing
// behaviours and, above all, real certificate checking.
#include "support/HttpsTestServer.h"

#include <QElapsedTimer>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QSslConfiguration>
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

TEST_F(HttpsTestServerTest, StallsNeverAnswerAndPartialBodiesStop)
{
    server.setRoute("/stall", HttpResponse::stalled());
    const Fetched stalled =
        fetch(network, QNetworkRequest(server.url(QStringLiteral("/stall"))), HttpsTestServer::stallTimeoutMs());
    EXPECT_NE(stalled.error, QNetworkReply::NoError);
    EXPECT_EQ(stalled.status, 0);
    EXPECT_GE(stalled.elapsedMs, HttpsTestServer::stallTimeoutMs() / 2); // coarse timers

    HttpResponse partial = HttpResponse::ok(QByteArray(1000, 'p'));
    partial.stallAfterBodyBytes = 10;
    server.setRoute("/partial", partial);
    const Fetched cut =
        fetch(network, QNetworkRequest(server.url(QStringLiteral("/partial"))), HttpsTestServer::stallTimeoutMs());
    EXPECT_NE(cut.error, QNetworkReply::NoError);
    EXPECT_EQ(cut.status, 200);
    EXPECT_EQ(server.requestCount(), 2);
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
