#pragma once
// Turns a photo's GPS position into a place description by asking the
// reverse-geocoding web service.

#include <QObject>
#include <QString>
#include <QUrl>
#include <QVariantMap>

#include <chrono>
#include <functional>

class GpsService {
public:
    using AnswerHandler = std::function<void(const QVariantMap &answer)>;

    // Where the service lives; the request goes to its path "/service/regeo".
    static QUrl serviceBaseUrl();
    static void setServiceBaseUrl(const QUrl &url);

    // How long a lookup may take before it counts as failed.
    static std::chrono::milliseconds requestTimeout();
    static void setRequestTimeout(std::chrono::milliseconds timeout);

    // Starts the lookup and returns at once. onAnswer runs later on this
    // thread's event loop, exactly once, unless context is destroyed first:
    // with the decoded body of a 200 answer that is a JSON object, else with
    // fallbackAnswer(). Needs a running QCoreApplication.
    static void getGpsInfo(const QString &longitude, const QString &latitude, QObject *context,
                           AnswerHandler onAnswer);

    // {"data": {"desc": "Unknown"}}
    static QVariantMap fallbackAnswer();

    // The request address; both values percent-encoded into the query as given.
    static QUrl requestUrl(const QString &longitude, const QString &latitude);
};
