// The place web service's request is bounded: in time as a whole (not per
// read) and in the size of the answer it holds.

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <functional>

#include "gps_lookup_helpers.h"
#include "service/gps_service.h"

using namespace Qt::Literals::StringLiterals;
using namespace std::chrono_literals;

namespace {

// An HTTP server on the loopback address that answers each request the way
// its handler writes to the socket, as slowly or as much as that likes.
class ScriptedHttpServer : public QObject {
public:
    using Script = std::function<void(QTcpSocket *socket)>;
    explicit ScriptedHttpServer(Script script) : _script(std::move(script))
    {
        _server.listen(QHostAddress::LocalHost);
        connect(&_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = _server.nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, this, [this, socket] {
                    _received[socket] += socket->readAll();
                    if (_received[socket].contains("\r\n\r\n") && !_answered.contains(socket)) {
                        _answered.insert(socket);
                        _script(socket);
                    }
                });
            }
        });
    }
    QUrl baseUrl() const { return QUrl(u"http://127.0.0.1:%1"_s.arg(_server.serverPort())); }

private:
    QTcpServer _server;
    Script _script;
    QHash<QTcpSocket *, QByteArray> _received;
    QSet<QTcpSocket *> _answered;
};

class PlaceRequestLimitsTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        GpsService::setServiceBaseUrl(QUrl(u"https://restapi.amap.com"_s));
        GpsService::setRequestTimeout(10s);
    }
};

const QByteArray kBody = R"({"data":{"desc":"Rome, Lazio, Italy"}})";

// A server that sends one byte a second kept --place running past a minute
// with LUMORA_PLACE_TIMEOUT=3: the time limit held for each read, not for
// the request.
TEST_F(PlaceRequestLimitsTest, PlaceServiceHoldsARunForEver)
{
    ScriptedHttpServer trickling([](QTcpSocket *socket) {
        const QByteArray whole =
            "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " + QByteArray::number(kBody.size()) +
            "\r\nConnection: close\r\n\r\n" + kBody;
        auto *timer = new QTimer(socket);
        auto sent = std::make_shared<qsizetype>(0);
        QObject::connect(timer, &QTimer::timeout, socket, [socket, timer, whole, sent] {
            if (*sent < whole.size())
                socket->write(whole.mid((*sent)++, 1));
            else
                timer->stop();
        });
        timer->start(1s);
    });
    GpsService::setServiceBaseUrl(trickling.baseUrl());
    GpsService::setRequestTimeout(3s);
    QElapsedTimer clock;
    clock.start();

    const GpsLookupOutcome outcome = lookUpPlace(u"12.5"_s, u"41.9"_s);

    ASSERT_TRUE(outcome.answer) << "the lookup must end by its deadline";
    EXPECT_LT(clock.elapsed(), 5'000);
    EXPECT_EQ(outcome.answers, 1);
    EXPECT_EQ(descOf(*outcome.answer), u"Unknown"_s);
    EXPECT_EQ(outcome.answer->value(u"error"_s).toString(), u"no answer within 3 s"_s);
}

// A 1.5 GB answer grew the process to 9.3 GB: an answer past 1 MB is cut off,
// whether its size is declared or it just keeps coming.
TEST_F(PlaceRequestLimitsTest, PlaceServiceAnswerGrowsWithoutEnd)
{
    constexpr qsizetype kSent = qsizetype(3) << 19; // 1.5 MB
    for (const bool declared : {true, false}) {
        SCOPED_TRACE(declared ? "size declared" : "size not declared");
        ScriptedHttpServer flooding([declared](QTcpSocket *socket) {
            QByteArray head = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nConnection: close\r\n";
            if (declared)
                head += "Content-Length: " + QByteArray::number(kSent) + "\r\n";
            socket->write(head + "\r\n");
            // Valid JSON all the way, so only the size can refuse it.
            QByteArray body = R"({"data":{"desc":"Rome"},"pad":")" + QByteArray(kSent - 34, 'x') + "\"}";
            socket->write(body.left(kSent));
            socket->disconnectFromHost();
        });
        GpsService::setServiceBaseUrl(flooding.baseUrl());
        GpsService::setRequestTimeout(8s);

        const GpsLookupOutcome outcome = lookUpPlace(u"12.5"_s, u"41.9"_s);

        ASSERT_TRUE(outcome.answer);
        EXPECT_EQ(outcome.answers, 1);
        EXPECT_EQ(descOf(*outcome.answer), u"Unknown"_s);
        EXPECT_EQ(outcome.answer->value(u"error"_s).toString(), u"the place service's answer is larger than 1 MB"_s);
    }
}

// An answer under the cap, sent in pieces within the time, is read whole.
TEST_F(PlaceRequestLimitsTest, PlaceServiceAnswerInPiecesWithinTheLimitsIsRead)
{
    ScriptedHttpServer slow([](QTcpSocket *socket) {
        const QByteArray whole =
            "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " + QByteArray::number(kBody.size()) +
            "\r\nConnection: close\r\n\r\n" + kBody;
        socket->write(whole.left(40));
        QTimer::singleShot(300ms, socket, [socket, whole] {
            socket->write(whole.mid(40));
            socket->disconnectFromHost();
        });
    });
    GpsService::setServiceBaseUrl(slow.baseUrl());
    GpsService::setRequestTimeout(3s);

    const GpsLookupOutcome outcome = lookUpPlace(u"12.5"_s, u"41.9"_s);

    ASSERT_TRUE(outcome.answer);
    EXPECT_EQ(descOf(*outcome.answer), u"Rome, Lazio, Italy"_s);
    EXPECT_FALSE(outcome.answer->contains(u"error"_s));
}

} // namespace
