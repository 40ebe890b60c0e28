/*
 * Installs message tables by locale name and finds a key's message in the table that answers for
 * the current locale. initializeMessages and lookupMessage resolve names by the same three-step
 * fallback, one against the registered loaders, the other against the tables installed so far. One
 * mutex guards the installed tables and the current name.
 */
#include "messages_all.h"

#include <QMutex>

#include <functional>
#include <optional>

using namespace Qt::Literals::StringLiterals;

QString Message::format(const QStringList &args) const
{
    QString text = pieces.value(0);
    // A missing argument reads as empty text and a surplus one is dropped: pieces "a" and "b"
    // without arguments give "ab".
    for (qsizetype i = 1; i < pieces.size(); ++i)
        text += args.value(i - 1) + pieces[i];
    return text;
}

MessageLookup::MessageLookup(QString localeName, QHash<QString, Message> messages)
    : _localeName(std::move(localeName)), _messages(std::move(messages))
{
}

const Message *MessageLookup::find(const QString &key) const
{
    auto it = _messages.constFind(key);
    return it == _messages.constEnd() ? nullptr : &it.value();
}

QString canonicalizedLocale(const QString &localeName)
{
    QStringList parts = QString(localeName).replace(u'-', u'_').split(u'_');
    // The length limit leaves script names alone: "zh-tw" becomes "zh_TW", but "zh-Hant" becomes
    // "zh_Hant".
    if (parts.size() >= 2 && !parts[1].isEmpty() && parts[1].size() <= 3)
        parts[1] = parts[1].toUpper();
    return parts.join(u'_');
}

QString shortLocale(const QString &localeName)
{
    qsizetype end = localeName.size();
    for (QChar separator : {u'_', u'-'}) {
        qsizetype at = localeName.indexOf(separator);
        if (at >= 0 && at < end)
            end = at;
    }
    return localeName.left(end).toLower();
}

namespace {

using TableLoader = std::function<const MessageLookup &()>;

const QHash<QString, TableLoader> &registry()
{
    static const QHash<QString, TableLoader> loaders = {
        {u"en"_s, messagesEn},
        {u"zh"_s, messagesZh},
        {u"zh_TW"_s, messagesZhTw},
    };
    return loaders;
}

// The first of name, its canonical form and its short form that passes known.
std::optional<QString> firstKnownName(const QString &name, const std::function<bool(const QString &)> &known)
{
    // The most exact name goes first: "zh-tw" settles on "zh_TW" by its canonical form, while
    // "zh_HK" falls through to "zh".
    for (const QString &candidate : {name, canonicalizedLocale(name), shortLocale(name)}) {
        if (known(candidate))
            return candidate;
    }
    return std::nullopt;
}

struct CatalogueState {
    QMutex mutex;
    QHash<QString, const MessageLookup *> installed;
    std::optional<QString> currentLocaleName;
};

CatalogueState &state()
{
    static CatalogueState catalogue;
    return catalogue;
}

} // namespace

bool initializeMessages(const QString &localeName)
{
    const auto winner = firstKnownName(localeName, [](const QString &name) { return registry().contains(name); });
    if (!winner)
        return false;
    // Fetched before the lock is taken, so a first build does not hold up lookups in other
    // threads.
    const MessageLookup &table = registry().value(*winner)();
    QMutexLocker lock(&state().mutex);
    state().installed.insert(*winner, &table);
    return true;
}

QString currentLocaleName()
{
    QMutexLocker lock(&state().mutex);
    return state().currentLocaleName.value_or(u"en_US"_s);
}

void setCurrentLocaleName(const QString &localeName)
{
    QMutexLocker lock(&state().mutex);
    state().currentLocaleName = localeName;
}

const Message *lookupMessage(const QString &key)
{
    // Read before locking: currentLocaleName() takes the same non-recursive mutex and would
    // deadlock under the lock below.
    const QString name = currentLocaleName();
    QMutexLocker lock(&state().mutex);
    const auto &installed = state().installed;
    const auto answering = firstKnownName(name, [&](const QString &candidate) { return installed.contains(candidate); });
    // Only one table is asked; a key missing from "zh_TW" is not looked for in "zh".
    return answering ? installed.value(*answering)->find(key) : nullptr;
}
