// The location lookup against an HTTP server of the test's own on the
// loopback address: answers, failures, time limit and query encoding.

#include <gtest/gtest.h>

#include <QEventLoop>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <optional>

#include "gps_lookup_helpers.h"
#include "service/gps_service.h"

using namespace Qt::Literals::StringLiterals;
using namespace std::chrono_literals;

namespace {

// Answers every request with one canned response, or never when it is unset,
// and remembers the request targets it saw.
class CannedHttpServer : public QObject {
public:
    explicit CannedHttpServer(std::optional<QByteArray> response) : _response(std::move(response))
    {
        // No port is given, so the system picks a free one; baseUrl can name it because listening
        // starts here in the constructor.
        _server.listen(QHostAddress::LocalHost);
        connect(&_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = _server.nextPendingConnection())
                connect(socket, &QTcpSocket::readyRead, this, [this, socket] { _serve(socket); });
        });
    }

    QUrl baseUrl() const { return QUrl(u"http://127.0.0.1:%1"_s.arg(_server.serverPort())); }
    const QStringList &targets() const { return _targets; }

    // The length is counted in bytes of the encoded body, so Chinese text is announced correctly;
    // "{}" gives Content-Length: 2.
    static QByteArray response(int status, const QByteArray &body)
    {
        return "HTTP/1.1 " + QByteArray::number(status) +
               " X\r\nContent-Type: application/json\r\nContent-Length: " + QByteArray::number(body.size()) +
               "\r\nConnection: close\r\n\r\n" + body;
    }

private:
    void _serve(QTcpSocket *socket)
    {
        // A request may arrive in pieces, so they are gathered per socket until the blank line
        // that ends the headers. Until then nothing is recorded or answered.
        _received[socket] += socket->readAll();
        if (!_received[socket].contains("\r\n\r\n"))
            return;
        // The request line is "GET target HTTP/1.1", so the second word is the target, still
        // percent-encoded as it was sent.
        _targets.append(QString::fromLatin1(_received[socket].split(' ').value(1)));
        // With no response set the connection stays open and silent, which leaves it to the
        // client's time limit to end the lookup.
        if (_response) {
            socket->write(*_response);
            // Closes after the pending bytes are written, so the response is not cut off.
            socket->disconnectFromHost();
        }
    }

    QTcpServer _server;
    std::optional<QByteArray> _response;
    QHash<QTcpSocket *, QByteArray> _received;
    QStringList _targets;
};

// The base URL and time limit are static settings of GpsService, shared by the tests of one
// process. TearDown sets both again, or later lookups would go to the port of a server that is
// gone. The 2 s limit lies well below the 10 s that lookUpPlace waits, so the service's own limit
// comes first.
class GpsServiceTest : public ::testing::Test {
protected:
    void SetUp() override { GpsService::setRequestTimeout(2s); }
    void TearDown() override
    {
        GpsService::setServiceBaseUrl(QUrl(u"https://restapi.amap.com"_s));
        GpsService::setRequestTimeout(10s);
    }

    // Runs the event loop until the lookup answers; none if it never does.
    static std::optional<QVariantMap> lookUp(const QString &longitude, const QString &latitude)
    {
        const GpsLookupOutcome outcome = lookUpPlace(longitude, latitude);
        // Zero answers pass here, since the callers check for that themselves; a second answer
        // within the settling time fails.
        EXPECT_LE(outcome.answers, 1);
        return outcome.answer;
    }
};

TEST_F(GpsServiceTest, AnswersAndTheirAddressTexts)
{
    struct Case {
        const char *name;
        std::optional<QByteArray> response;
        QVariantMap expected;
    };
    const QVariantMap unknown = GpsService::fallbackAnswer();
    // Of the statuses tried, 200 alone yields the server's data: 201 and 404 carry a valid body
    // and still give the fallback. A JSON object without "data" is passed on as it is, while an
    // array counts as a failure.
    const Case cases[] = {
        {"200 with data",
         CannedHttpServer::response(200, R"({"data":{"desc":"上海市黄浦区"}})"),
         {{u"data"_s, QVariantMap{{u"desc"_s, u"上海市黄浦区"_s}}}}},
        {"200 without data",
         CannedHttpServer::response(200, R"({"status":"0","info":"x"})"),
         {{u"status"_s, u"0"_s}, {u"info"_s, u"x"_s}}},
        {"204", CannedHttpServer::response(204, ""), unknown},
        {"201 with data", CannedHttpServer::response(201, R"({"data":{"desc":"x"}})"), unknown},
        {"404", CannedHttpServer::response(404, R"({"data":{"desc":"x"}})"), unknown},
        {"500", CannedHttpServer::response(500, ""), unknown},
        {"not JSON", CannedHttpServer::response(200, "<html>busy</html>"), unknown},
        {"JSON array", CannedHttpServer::response(200, "[1,2]"), unknown},
        {"broken HTTP", QByteArray("garbage\r\n\r\n"), unknown},
    };
    for (const Case &c : cases) {
        CannedHttpServer server(c.response);
        // Each case has a server with a port of its own, so the address must be set again before
        // the lookup.
        GpsService::setServiceBaseUrl(server.baseUrl());
        std::optional<QVariantMap> answer = lookUp(u"121.473700000"_s, u"31.230400000"_s);
        ASSERT_TRUE(answer) << c.name;
        // A failed lookup says why, so that it is told apart from a place far from any.
        EXPECT_EQ(answer->contains(u"error"_s), c.expected == unknown) << c.name;
        // The reason differs from failure to failure; with it removed, the rest of the map can be
        // compared whole with the fallback.
        answer->remove(u"error"_s);
        EXPECT_EQ(*answer, c.expected) << c.name;
    }
    EXPECT_EQ(descOf(unknown), u"Unknown"_s);
}

TEST_F(GpsServiceTest, AServerThatNeverAnswersGivesUnknownAfterTheTimeLimit)
{
    CannedHttpServer silent(std::nullopt);
    GpsService::setServiceBaseUrl(silent.baseUrl());
    // Replaces the fixture's 2 s, which keeps the test short and makes the expected text below say
    // 0.3 s.
    GpsService::setRequestTimeout(300ms);
    const auto answer = lookUp(u"1"_s, u"2"_s);
    ASSERT_TRUE(answer) << "the lookup must end on its own";
    EXPECT_EQ(descOf(*answer), u"Unknown"_s);
    // Said as the time limit, not as Qt's "Operation canceled".
    EXPECT_EQ(answer->value(u"error"_s).toString(), u"no answer within 0.3 s"_s);
}

TEST_F(GpsServiceTest, ARefusedConnectionGivesUnknown)
{
    // Listening for a moment finds a port that was free; once the probe is destroyed nothing
    // listens there and a connection is refused.
    quint16 closedPort = 0;
    {
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost);
        closedPort = probe.serverPort();
    }
    GpsService::setServiceBaseUrl(QUrl(u"http://127.0.0.1:%1"_s.arg(closedPort)));
    const auto answer = lookUp(u"1"_s, u"2"_s);
    ASSERT_TRUE(answer);
    EXPECT_EQ(descOf(*answer), u"Unknown"_s);
}

TEST_F(GpsServiceTest, ValuesArePercentEncodedIntoTheQuery)
{
    CannedHttpServer server(CannedHttpServer::response(200, "{}"));
    GpsService::setServiceBaseUrl(server.baseUrl());
    lookUp(u"121.473700000"_s, u" 31.230400000"_s);
    // Characters that have a meaning in a URL must stay inside their value: unencoded, the
    // "&latitude=9" would add a second latitude parameter and the "#" would cut the query short.
    lookUp(u"1&latitude=9"_s, u"2#x/?%"_s);
    ASSERT_EQ(server.targets().size(), 2);
    EXPECT_EQ(server.targets()[0], u"/service/regeo?longitude=121.473700000&latitude=%2031.230400000"_s);
    EXPECT_EQ(server.targets()[1], u"/service/regeo?longitude=1%26latitude%3D9&latitude=2%23x%2F%3F%25"_s);
}

TEST_F(GpsServiceTest, NoAnswerReachesAContextThatIsGone)
{
    CannedHttpServer server(CannedHttpServer::response(200, R"({"data":{"desc":"x"}})"));
    GpsService::setServiceBaseUrl(server.baseUrl());
    bool answered = false;
    {
        // The context dies before any event loop runs, so the request is still open at that point.
        // The flag is declared outside this block because a late callback would write to it.
        QObject context;
        GpsService::getGpsInfo(u"1"_s, u"2"_s, &context, [&](const QVariantMap &) { answered = true; });
    }
    // The server lives in this thread and can reply only while events are processed; 300 ms gives
    // an unwanted answer time to show.
    QEventLoop loop;
    QTimer::singleShot(300ms, &loop, &QEventLoop::quit);
    loop.exec();
    EXPECT_FALSE(answered);
}

} // namespace
