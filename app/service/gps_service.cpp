#include "service/gps_service.h"

#include <QCoreApplication>
#include <QFutureWatcher>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QThreadPool>
#include <QTimer>
#include <QtConcurrent>

#include "messages_all.h"
#include "service/offline_place_lookup.h"
#include "utils/app_logging.h"
#include "utils/common_utils.h"

using namespace Qt::Literals::StringLiterals;

namespace {

const Logger logger{u"GpsService"_s};

struct GpsSettings {
    GpsService::Source source = GpsService::Source::Offline;
    QUrl baseUrl{u"https://restapi.amap.com"_s};
    std::chrono::milliseconds timeout{10'000};
};

GpsSettings &settings()
{
    static GpsSettings values = [] {
        GpsSettings initial;
        const QString setting = qEnvironmentVariable("LUMORA_PLACE_SERVICE");
        QUrl baseUrl;
        const std::optional<GpsService::Source> source = GpsService::parseSourceSetting(setting, &baseUrl);
        if (!source) {
            logger.warning(u"LUMORA_PLACE_SERVICE=\"%1\" is neither \"offline\" nor an http(s) address: "
                           u"place names are looked up offline"_s.arg(setting));
        } else if (*source == GpsService::Source::WebService) {
            initial.source = *source;
            initial.baseUrl = baseUrl;
        }
        const QString timeout = qEnvironmentVariable("LUMORA_PLACE_TIMEOUT").trimmed();
        if (!timeout.isEmpty()) {
            bool isNumber = false;
            const double seconds = timeout.toDouble(&isNumber);
            if (isNumber && seconds > 0 && seconds <= 600)
                initial.timeout = std::chrono::milliseconds(std::max<qint64>(1, qRound64(seconds * 1000)));
            else
                logger.warning(u"LUMORA_PLACE_TIMEOUT=\"%1\" is not a number of seconds from 0 to 600: "
                               u"place lookups wait %2 s"_s.arg(timeout)
                                   .arg(initial.timeout.count() / 1000.0));
        }
        return initial;
    }();
    return values;
}

// One worker for offline lookups, owned by the application object: the first
// lookup reads the place table there, later ones queue behind it.
QThreadPool &offlinePool()
{
    static QPointer<QThreadPool> pool;
    if (!pool) {
        pool = new QThreadPool(QCoreApplication::instance());
        pool->setMaxThreadCount(1);
    }
    return *pool;
}

QVariantMap answerWithDesc(const QString &desc)
{
    return {{u"data"_s, QVariantMap{{u"desc"_s, desc}}}};
}

// Runs on the offline lookup worker.
QVariantMap offlineAnswer(const QString &longitude, const QString &latitude, const QString &localeName)
{
    const std::optional<double> lon = parseNumber(longitude);
    const std::optional<double> lat = parseNumber(latitude);
    if (!lon || !lat) {
        const QString reason = u"\"%1\", \"%2\" are not decimal degrees"_s.arg(longitude, latitude);
        logger.warning(u"Location lookup: "_s + reason);
        return GpsService::failedAnswer(reason);
    }
    const std::optional<QString> desc = OfflinePlaceLookup::describe(*lat, *lon, localeName);
    if (!desc) {
        logger.fine(u"Location lookup: no place near %1, %2"_s.arg(latitude, longitude));
        return GpsService::fallbackAnswer();
    }
    return answerWithDesc(*desc);
}

void lookUpOffline(const QString &longitude, const QString &latitude, QObject *context,
                   GpsService::AnswerHandler onAnswer)
{
    // Owned by the context: when it goes, so does the answer.
    auto *watcher = new QFutureWatcher<QVariantMap>(context);
    QObject::connect(watcher, &QFutureWatcherBase::finished, watcher, [watcher, onAnswer = std::move(onAnswer)] {
        watcher->deleteLater();
        onAnswer(watcher->result());
    });
    // The interface language as it is now, read on this thread.
    watcher->setFuture(QtConcurrent::run(&offlinePool(), offlineAnswer, longitude, latitude, currentLocaleName()));
}

// One client for the application, owned by the application object.
QNetworkAccessManager &httpClient()
{
    static QPointer<QNetworkAccessManager> client;
    if (!client)
        client = new QNetworkAccessManager(QCoreApplication::instance());
    return *client;
}

// A place answer is a few hundred bytes; anything past this is no answer.
constexpr qint64 kMaxAnswerBytes = qint64(1) << 20;

// The reason a lookup's reply was cut off by us, kept on the reply: Qt then
// reports it only as "Operation canceled".
constexpr char kCutOffReason[] = "lumoraCutOffReason";

// Aborts from the event loop: aborting inside the reply's own signal makes
// Qt report the error twice.
void cutOff(QNetworkReply &reply, const QString &reason)
{
    if (reply.isFinished() || reply.property(kCutOffReason).isValid())
        return;
    reply.setProperty(kCutOffReason, reason);
    QMetaObject::invokeMethod(
        &reply,
        [&reply] {
            if (!reply.isFinished())
                reply.abort();
        },
        Qt::QueuedConnection);
}

QVariantMap answerOf(QNetworkReply &reply)
{
    const QString cutOffReason = reply.property(kCutOffReason).toString();
    const int status = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (!cutOffReason.isEmpty() || reply.error() != QNetworkReply::NoError || status != 200) {
        const QString reason =
            !cutOffReason.isEmpty()
                ? cutOffReason
                : u"the place service did not answer (status %1): %2"_s.arg(status).arg(reply.errorString());
        logger.warning(u"Location lookup failed: "_s + reason);
        return GpsService::failedAnswer(reason);
    }
    QJsonParseError error;
    const QJsonDocument body = QJsonDocument::fromJson(reply.read(kMaxAnswerBytes), &error);
    if (error.error != QJsonParseError::NoError || !body.isObject()) {
        const QString reason = u"the place service answered with a body that is not a JSON object"_s;
        logger.warning(u"Location lookup failed: "_s + reason);
        return GpsService::failedAnswer(reason);
    }
    return body.object().toVariantMap();
}

// Bounds a lookup's reply: the whole request ends by the deadline (a server
// that trickles a byte at a time never holds it longer), and an answer
// larger than kMaxAnswerBytes is cut off before it is held in memory.
void limitReply(QNetworkReply &reply, std::chrono::milliseconds timeout)
{
    QNetworkReply *bounded = &reply;
    auto *deadline = new QTimer(bounded); // owned by the reply, gone with it
    deadline->setSingleShot(true);
    QObject::connect(deadline, &QTimer::timeout, bounded, [bounded, timeout] {
        cutOff(*bounded, u"no answer within %1 s"_s.arg(timeout.count() / 1000.0));
    });
    deadline->start(timeout);
    // Checked as each piece arrives: the reply holds at most the cap and one
    // piece before it is cut off (or at once, when the size is declared).
    const QString tooLarge = u"the place service's answer is larger than %1 MB"_s.arg(kMaxAnswerBytes >> 20);
    QObject::connect(bounded, &QNetworkReply::downloadProgress, bounded,
                     [bounded, tooLarge](qint64 received, qint64 total) {
                         if (received > kMaxAnswerBytes || total > kMaxAnswerBytes)
                             cutOff(*bounded, tooLarge);
                     });
    QObject::connect(bounded, &QNetworkReply::readyRead, bounded, [bounded, tooLarge] {
        if (bounded->bytesAvailable() > kMaxAnswerBytes)
            cutOff(*bounded, tooLarge);
    });
}

} // namespace

GpsService::Source GpsService::source()
{
    return settings().source;
}

void GpsService::setSource(Source source)
{
    settings().source = source;
}

std::optional<GpsService::Source> GpsService::parseSourceSetting(const QString &value, QUrl *baseUrl)
{
    const QString trimmed = value.trimmed();
    if (trimmed.isEmpty() || trimmed.compare(u"offline"_s, Qt::CaseInsensitive) == 0)
        return Source::Offline;
    const QUrl url(trimmed, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != u"http"_s && scheme != u"https"_s) || url.host().isEmpty())
        return std::nullopt;
    if (baseUrl)
        *baseUrl = url;
    return Source::WebService;
}

QUrl GpsService::serviceBaseUrl()
{
    return settings().baseUrl;
}

void GpsService::setServiceBaseUrl(const QUrl &url)
{
    settings().baseUrl = url;
    settings().source = Source::WebService;
}

std::chrono::milliseconds GpsService::requestTimeout()
{
    return settings().timeout;
}

void GpsService::setRequestTimeout(std::chrono::milliseconds timeout)
{
    settings().timeout = timeout;
}

QVariantMap GpsService::fallbackAnswer()
{
    return {{u"data"_s, QVariantMap{{u"desc"_s, u"Unknown"_s}}}};
}

QVariantMap GpsService::failedAnswer(const QString &reason)
{
    QVariantMap answer = fallbackAnswer();
    answer.insert(u"error"_s, reason);
    return answer;
}

QUrl GpsService::requestUrl(const QString &longitude, const QString &latitude)
{
    QUrl url = serviceBaseUrl();
    QString path = url.path();
    if (path.endsWith(u'/'))
        path.chop(1);
    url.setPath(path + u"/service/regeo"_s);
    const QByteArray query =
        "longitude=" + QUrl::toPercentEncoding(longitude) + "&latitude=" + QUrl::toPercentEncoding(latitude);
    url.setQuery(QString::fromLatin1(query), QUrl::StrictMode);
    return url;
}

void GpsService::getGpsInfo(const QString &longitude, const QString &latitude, QObject *context, AnswerHandler onAnswer)
{
    if (!context) {
        logger.warning(u"Location lookup without a receiver: nothing to answer"_s);
        return;
    }
    if (source() == Source::Offline) {
        lookUpOffline(longitude, latitude, context, std::move(onAnswer));
        return;
    }
    QNetworkRequest request(requestUrl(longitude, latitude));
    QNetworkReply *reply = httpClient().get(request);
    limitReply(*reply, requestTimeout());
    logger.fine(u"Location lookup: "_s + request.url().toString());
    QObject::connect(reply, &QNetworkReply::finished, context,
                     [reply, onAnswer = std::move(onAnswer)] { onAnswer(answerOf(*reply)); });
    // Released also when the context went away before the answer came.
    QObject::connect(reply, &QNetworkReply::finished, reply, &QObject::deleteLater);
}
