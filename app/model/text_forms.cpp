/*
 * Turns a photo's focal length and shooting date into frame text, and maps the choice of form to
 * and from its name. One table per choice serves both directions, so a name given out is also
 * understood when read back. The directions fail differently: an unknown name gives nothing and
 * leaves the default to the caller, while an unlisted value gets the name of the table's first
 * row. Only the written-month date depends on the language.
 */
#include "model/text_forms.h"

#include <QLocale>

#include "messages_all.h"
#include "utils/constant.h"

using namespace Qt::Literals::StringLiterals;

namespace {

const QString kWrittenMonthKey = u"writtenMonthDateFormat"_s;

// The written month's pattern in language, from that language's own message
// table (tables never change once built, so any thread may read them).
QString writtenMonthPattern(const QString &language)
{
    // An empty language counts as English here and in shootingDateText(); the two must agree, or
    // one language's pattern would be filled with another's month names.
    const QString canonical = canonicalizedLocale(language.isEmpty() ? u"en"_s : language);
    // Languages other than Chinese share the English pattern, so a French date has the English
    // order but French month names from QLocale. Among the Chinese forms only zh_TW takes its own
    // table.
    const MessageLookup &table = shortLocale(canonical) != u"zh"_s ? messagesEn()
                                 : canonical == u"zh_TW"_s         ? messagesZhTw()
                                                                   : messagesZh();
    const Message *pattern = table.find(kWrittenMonthKey);
    if (!pattern)
        pattern = messagesEn().find(kWrittenMonthKey);
    return pattern ? pattern->format({}) : u"d MMM yyyy HH:mm"_s;
}

} // namespace

std::optional<QString> focalLengthText(const std::optional<QString> &recorded, const std::optional<QString> &equivalent,
                                       FocalLengthShown shown)
{
    // A value of nothing but spaces counts as unknown, like an unset one.
    const auto known = [](const std::optional<QString> &value) { return value && !value->trimmed().isEmpty(); };
    switch (shown) {
    case FocalLengthShown::recorded:
        return recorded;
    case FocalLengthShown::equivalent:
        return known(equivalent) ? equivalent : recorded;
    case FocalLengthShown::both:
        if (!known(recorded))
            return known(equivalent) ? equivalent : recorded;
        // The comparison is on trimmed text, not on numbers: "50" and " 50" show once, while "50"
        // and "50.0" count as different.
        if (!known(equivalent) || equivalent->trimmed() == recorded->trimmed())
            return recorded;
        // The units are part of this text, unlike the bare numbers returned above, so a caller
        // must not add another "mm" after it.
        return recorded->trimmed() + u"mm ("_s + equivalent->trimmed() + u"mm)"_s;
    }
    return recorded;
}

QString shootingDateText(const QDateTime &date, DateStyle style, const QString &language)
{
    // QDateTime::toString and QLocale::toString write the date in its own
    // time spec: a date with a UTC offset keeps the photo's local time.
    switch (style) {
    case DateStyle::standard:
        return date.toString(Constants::dateFormat());
    case DateStyle::iso:
        return date.toString(u"yyyy-MM-dd HH:mm"_s);
    case DateStyle::dayFirst:
        return date.toString(u"dd.MM.yyyy HH:mm"_s);
    case DateStyle::writtenMonth: {
        const QLocale locale(language.isEmpty() ? u"en"_s : language);
        return locale.toString(date, writtenMonthPattern(language));
    }
    case DateStyle::dateOnly:
        return date.toString(u"yyyy-MM-dd"_s);
    }
    return date.toString(Constants::dateFormat());
}

const QList<FocalLengthChoice> &focalLengthChoices()
{
    // Built once, on the first call, and then shared by reference. The first row doubles as the
    // fallback of focalLengthShownName(), so its place matters.
    static const QList<FocalLengthChoice> choices = {
        {FocalLengthShown::recorded, u"recorded"_s},
        {FocalLengthShown::equivalent, u"equivalent"_s},
        {FocalLengthShown::both, u"both"_s},
    };
    return choices;
}

const QList<DateStyleChoice> &dateStyleChoices()
{
    // The first row is the fallback of dateStyleName(); keep the standard form there.
    static const QList<DateStyleChoice> choices = {
        {DateStyle::standard, u"standard"_s},  {DateStyle::iso, u"iso"_s},
        {DateStyle::dayFirst, u"day-first"_s}, {DateStyle::writtenMonth, u"written-month"_s},
        {DateStyle::dateOnly, u"date-only"_s},
    };
    return choices;
}

QString focalLengthShownName(FocalLengthShown shown)
{
    for (const FocalLengthChoice &choice : focalLengthChoices()) {
        if (choice.value == shown)
            return choice.name;
    }
    return focalLengthChoices().first().name;
}

std::optional<FocalLengthShown> focalLengthShownNamed(const QString &name)
{
    for (const FocalLengthChoice &choice : focalLengthChoices()) {
        if (choice.name == name)
            return choice.value;
    }
    return std::nullopt;
}

QString dateStyleName(DateStyle style)
{
    for (const DateStyleChoice &choice : dateStyleChoices()) {
        if (choice.value == style)
            return choice.name;
    }
    return dateStyleChoices().first().name;
}

std::optional<DateStyle> dateStyleNamed(const QString &name)
{
    // The match is exact and case-sensitive: "iso" is found, "ISO" is not.
    for (const DateStyleChoice &choice : dateStyleChoices()) {
        if (choice.name == name)
            return choice.value;
    }
    return std::nullopt;
}
