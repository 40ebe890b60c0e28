#include "service/gps_service.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>

#include "utils/app_logging.h"

using namespace Qt::Literals::StringLiterals;

namespace {

const Logger &logger()
{
    static const Logger log(u"GpsService"_s);
    return log;
}

struct GpsSettings {
    QUrl baseUrl{u"https://restapi.amap.com"_s};
    std::chrono::milliseconds timeout{10'000};
};

GpsSettings &settings()
{
    static GpsSettings values;
    return values;
}

// One client for the application, owned by the application object.
QNetworkAccessManager &httpClient()
{
    static QPointer<QNetworkAccessManager> client;
    if (!client)
        client = new QNetworkAccessManager(QCoreApplication::instance());
    return *client;
}

QVariantMap answerOf(QNetworkReply &reply)
{
    const int status = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (reply.error() != QNetworkReply::NoError || status != 200) {
        logger().warning(u"Location lookup failed (status %1): %2"_s.arg(status).arg(reply.errorString()));
        return GpsService::fallbackAnswer();
    }
    QJsonParseError error;
    const QJsonDocument body = QJsonDocument::fromJson(reply.readAll(), &error);
    if (error.error != QJsonParseError::NoError || !body.isObject()) {
        logger().warning(u"Location lookup answered with a body that is not a JSON object"_s);
        return GpsService::fallbackAnswer();
    }
    return body.object().toVariantMap();
}

} // namespace

QUrl GpsService::serviceBaseUrl()
{
    return settings().baseUrl;
}

void GpsService::setServiceBaseUrl(const QUrl &url)
{
    settings().baseUrl = url;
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

QUrl GpsService::requestUrl(const QString &longitude, const QString &latitude)
{
    QUrl url = serviceBaseUrl();
    QString path = url.path();
    if (path.endsWith(u'/'))
        path.chop(1);
    url.setPath(path + u"/service/regeo"_s);
    const QByteArray query = "longitude=" + QUrl::toPercentEncoding(longitude) +
                             "&latitude=" + QUrl::toPercentEncoding(latitude);
    url.setQuery(QString::fromLatin1(query), QUrl::StrictMode);
    return url;
}

void GpsService::getGpsInfo(const QString &longitude, const QString &latitude, QObject *context,
                            AnswerHandler onAnswer)
{
    QNetworkRequest request(requestUrl(longitude, latitude));
    request.setTransferTimeout(int(requestTimeout().count()));
    QNetworkReply *reply = httpClient().get(request);
    logger().fine(u"Location lookup: "_s + request.url().toString());
    QObject::connect(reply, &QNetworkReply::finished, context,
                     [reply, onAnswer = std::move(onAnswer)] { onAnswer(answerOf(*reply)); });
    // Released also when the context went away before the answer came.
    QObject::connect(reply, &QNetworkReply::finished, reply, &QObject::deleteLater);
}
