#pragma once
// Turns a photo's GPS position into a place description: offline from the
// place table of OfflinePlaceLookup (the default), or by asking the
// reverse-geocoding web service.

#include <QObject>
#include <QString>
#include <QUrl>
#include <QVariantMap>

#include <chrono>
#include <functional>
#include <optional>

class GpsService {
public:
    using AnswerHandler = std::function<void(const QVariantMap &answer)>;

    // Where answers come from. Offline unless the environment variable
    // LUMORA_PLACE_SERVICE names a web service ("https://host"); naming a web
    // service with setServiceBaseUrl() also switches to it.
    enum class Source { Offline, WebService };
    static Source source();
    static void setSource(Source source);

    // Reads a LUMORA_PLACE_SERVICE value: empty or "offline" gives Offline;
    // an http or https address gives WebService at that address, which is
    // stored in *baseUrl; anything else gives none (the caller keeps Offline
    // and says so in the log).
    static std::optional<Source> parseSourceSetting(const QString &value, QUrl *baseUrl);

    // Where the web service lives; the request goes to its path
    // "/service/regeo". Setting it makes the web service the source.
    static QUrl serviceBaseUrl();
    static void setServiceBaseUrl(const QUrl &url);

    // How long a whole lookup may take, from the request to the answer's
    // last byte, before it counts as failed: 10 s, or the seconds the
    // environment variable LUMORA_PLACE_TIMEOUT gives.
    static std::chrono::milliseconds requestTimeout();
    static void setRequestTimeout(std::chrono::milliseconds timeout);

    // Starts the lookup and returns at once. onAnswer runs later on this
    // thread's event loop, exactly once, unless context is destroyed first
    // (a null context gets no answer).
    // Web service: with the decoded body of a 200 answer that is a JSON
    // object, else with failedAnswer(); an answer not complete within
    // requestTimeout() or larger than 1 MB is cut off and failed.
    // Offline: {"data": {"desc": D}} with D from OfflinePlaceLookup::describe()
    // in the interface's current language; failedAnswer() for values that
    // are not decimal degrees, fallbackAnswer() where no place or country is
    // near. The search runs on a worker thread, so the first lookup, which
    // reads the place table, does not stall this thread either.
    // Needs a running QCoreApplication.
    static void getGpsInfo(const QString &longitude, const QString &latitude, QObject *context, AnswerHandler onAnswer);

    // {"data": {"desc": "Unknown"}}
    static QVariantMap fallbackAnswer();
    // fallbackAnswer() with "error": reason, for a lookup that failed (no
    // answer in time, an answer that is no place, values that are no
    // position), so that a caller can tell it from a place far from any.
    static QVariantMap failedAnswer(const QString &reason);

    // The request address; both values percent-encoded into the query as given.
    static QUrl requestUrl(const QString &longitude, const QString &latitude);
};
