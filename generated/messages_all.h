#pragma once
// The message tables of the three interface languages and the registry that
// installs them. Tables are built into the program, built once on first use
// and never change.

#include <QHash>
#include <QString>
#include <QStringList>

// One message: fixed pieces with the arguments between them, in order. A fixed
// text is a single piece and ignores any arguments.
struct Message {
    QStringList pieces;

    QString format(const QStringList &args) const;
};

// The messages of one language, by key.
class MessageLookup {
public:
    MessageLookup(QString localeName, QHash<QString, Message> messages);

    const QString &localeName() const { return _localeName; }
    // Null when the table lacks the key.
    const Message *find(const QString &key) const;
    QStringList keys() const { return _messages.keys(); }

private:
    QString _localeName;
    QHash<QString, Message> _messages;
};

const MessageLookup &messagesEn();
const MessageLookup &messagesZh();
const MessageLookup &messagesZhTw();

// "zh-tw" and "zh_tw" become "zh_TW": separator "_", a region of at most three
// letters in upper case.
QString canonicalizedLocale(const QString &localeName);
// The part before the first "_" or "-", in lower case.
QString shortLocale(const QString &localeName);

// Installs the table that answers for localeName (the name itself, its
// canonical form, then its short form). False when no table does.
bool initializeMessages(const QString &localeName);

// The process-wide locale name texts are looked up in; "en_US" until set.
QString currentLocaleName();
void setCurrentLocaleName(const QString &localeName);

// The message of key in the installed table that answers for the current
// locale name; null when no installed table answers or it lacks the key.
const Message *lookupMessage(const QString &key);
