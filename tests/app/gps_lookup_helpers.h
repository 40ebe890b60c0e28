#pragma once
// Asking the place lookup from a test: the answer, and how it came.

#include <QEventLoop>
#include <QObject>
#include <QTimer>
#include <QVariantMap>

#include <chrono>
#include <optional>

#include "service/gps_service.h"

struct GpsLookupOutcome {
    std::optional<QVariantMap> answer; // the first answer; none if none came within 10 s
    int answers = 0;                   // how many answers came in all
    int answersDuringCall = 0;         // of those, how many inside getGpsInfo itself
};

// Asks for the place at the position and runs the event loop until it answers
// (at most 10 s), then 50 ms more so that a second answer would show.
inline GpsLookupOutcome lookUpPlace(const QString &longitude, const QString &latitude)
{
    using namespace std::chrono_literals;
    QObject context;
    QEventLoop loop;
    GpsLookupOutcome outcome;
    GpsService::getGpsInfo(longitude, latitude, &context, [&](const QVariantMap &map) {
        if (!outcome.answer)
            outcome.answer = map;
        ++outcome.answers;
        loop.quit();
    });
    outcome.answersDuringCall = outcome.answers;
    QTimer::singleShot(10s, &loop, &QEventLoop::quit);
    if (!outcome.answer)
        loop.exec();
    QEventLoop settle;
    QTimer::singleShot(50ms, &settle, &QEventLoop::quit);
    settle.exec();
    return outcome;
}

// The place text of an answer ("data" -> "desc").
inline QString descOf(const QVariantMap &answer)
{
    return answer.value(QStringLiteral("data")).toMap().value(QStringLiteral("desc")).toString();
}
