#pragma once
// The forms the photographer chooses for two of the frame's texts: the focal
// length (as recorded, its 35 mm equivalent, or both) and the shooting date
// (standard, ISO, day first, written month, date only), with their names on
// the command line and in the settings file.

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

#include "model/photo_reading.h"

// The focal length the frame shows, from number texts ("4.15", "29"; either
// may be unset): a bare number for one value, the unit the frame text adds
// after it; "4.15mm (29mm)" for both. A choice whose value is unknown falls
// back to the other; both equal show once. None when neither is known.
std::optional<QString> focalLengthText(const std::optional<QString> &recorded, const std::optional<QString> &equivalent,
                                       FocalLengthShown shown);

// A shooting date in style: standard "2026-12-18 14:05:00", iso
// "2026-12-18 14:05", dayFirst "18.12.2026 14:05", writtenMonth in the
// language's own order and month names ("18 Dec 2026 14:05",
// "2026年12月18日 14:05"), dateOnly "2026-12-18". The date is shown in its own
// time: one that carries the photo's UTC offset is never converted to the
// computer's zone. Safe on any thread.
QString shootingDateText(const QDateTime &date, DateStyle style, const QString &language);

// The choices by their stored and command-line names and back.
struct FocalLengthChoice {
    FocalLengthShown value;
    QString name; // "recorded", "equivalent", "both"
};
struct DateStyleChoice {
    DateStyle value;
    QString name; // "standard", "iso", "day-first", "written-month", "date-only"
};
const QList<FocalLengthChoice> &focalLengthChoices();
const QList<DateStyleChoice> &dateStyleChoices();
QString focalLengthShownName(FocalLengthShown shown);
std::optional<FocalLengthShown> focalLengthShownNamed(const QString &name);
QString dateStyleName(DateStyle style);
std::optional<DateStyle> dateStyleNamed(const QString &name);
