// What a name or a reason looks like on the terminal and in the dry run's JSON.

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>

#include "utils/terminal_text.h"

using namespace Qt::Literals::StringLiterals;

namespace {

// The input is UTF-16 text, while the expected output is given as UTF-8 bytes.
struct EscapeCase {
    const char *what;
    QString text;
    QByteArray terminal;
};

// A right-to-left override flipped the line, DEL and C1 controls reached the
// terminal, and the four characters \x1b printed as a real escape does.
TEST(TerminalTextTest, ControlsAndBackslashesPrintedRawOrAlike)
{
    const EscapeCase cases[] = {
        {"plain", u"DSC_0001.JPG"_s, "DSC_0001.JPG"},
        {"letters beyond ASCII kept", u"Fotos/Käse ñ 写真.jpg"_s,
         "Fotos/K\xc3\xa4se \xc3\xb1 \xe5\x86\x99\xe7\x9c\x9f.jpg"},
        {"escape", u"a\x1b[2Jb"_s, "a\\x1b[2Jb"},
        {"bell and carriage return", u"\x07\r"_s, "\\x07\\x0d"},
        {"delete", u"a\x7f"_s, "a\\x7f"},
        {"C1 control sequence introducer", u"a\u009b2J"_s, "a\\x9b2J"},
        {"last C1 control", u"\u009f"_s, "\\x9f"},
        {"no-break space is text", u"\u00a0"_s, "\xc2\xa0"},
        {"right-to-left override", u"photo\u202Egpj.exe"_s, "photo\\u202egpj.exe"},
        {"embeddings and pop", u"\u202A\u202B\u202C\u202D"_s, "\\u202a\\u202b\\u202c\\u202d"},
        {"isolates", u"\u2066\u2067\u2068\u2069"_s, "\\u2066\\u2067\\u2068\\u2069"},
        {"marks", u"\u200E\u200F\u061C"_s, "\\u200e\\u200f\\u061c"},
        {"zero-width joiner is text", u"\u200D"_s, "\xe2\x80\x8d"},
        {"backslash", u"a\\b"_s, "a\\\\b"},
        {"the four characters \\x1b", u"\\x1b"_s, "\\\\x1b"},
        {"emoji after a control", u"\x1b\U0001F600"_s, "\\x1b\xf0\x9f\x98\x80"},
    };
    for (const EscapeCase &test : cases) {
        SCOPED_TRACE(test.what);
        EXPECT_EQ(terminalText(test.text), test.terminal);
    }
    // Five characters, \\x1b, against four, \x1b: the doubled backslash keeps the two inputs
    // apart.
    EXPECT_NE(terminalText(u"\\x1b"_s), terminalText(u"\x1b"_s));
}

TEST(TerminalTextTest, ControlsAndBackslashesPrintedRawOrAlikeInJson)
{
    const QString names[] = {u"a\x7f"_s, u"a\u009bb"_s, u"x\u202Eyz"_s, u"\u2066\u200F\u061C"_s,
                             u"\x1b"_s,  u"\\x1b"_s,    u"Käse 写真"_s};
    for (const QString &name : names) {
        SCOPED_TRACE(name.toStdString());
        const QByteArray json =
            terminalSafeJson(QJsonDocument(QJsonObject{{u"input"_s, name}}).toJson(QJsonDocument::Compact));
        // Decoded first, because a C1 control such as U+009B is two bytes in UTF-8 and has to be
        // tested as one character.
        for (const QChar character : QString::fromUtf8(json))
            EXPECT_FALSE(isTerminalControl(character.unicode())) << json.toStdString();
        // The escapes must be ones a JSON parser undoes, so the name comes back unchanged.
        EXPECT_EQ(QJsonDocument::fromJson(json)[u"input"_s].toString(), name) << json.toStdString();
    }
    const auto jsonOf = [](const QString &name) {
        return terminalSafeJson(QJsonDocument(QJsonObject{{u"n"_s, name}}).toJson(QJsonDocument::Compact));
    };
    EXPECT_EQ(jsonOf(u"a\u202Eb"_s), R"({"n":"a\u202eb"})");
    EXPECT_NE(jsonOf(u"\\x1b"_s), jsonOf(u"\x1b"_s));
}

} // namespace
