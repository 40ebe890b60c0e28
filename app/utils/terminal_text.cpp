#include "utils/terminal_text.h"

namespace {

QByteArray hexCode(char16_t code, int digits)
{
    return QByteArray::number(int(code), 16).rightJustified(digits, '0');
}

// Text with the characters that `escape` writes otherwise replaced by what
// it gives; runs of plain characters copied whole.
template <typename Escape> QByteArray escaped(QStringView text, Escape escape)
{
    QByteArray result;
    result.reserve(text.size());
    qsizetype plainFrom = 0; // start of the run of plain characters not yet copied
    for (qsizetype index = 0; index < text.size(); ++index) {
        const QByteArray replacement = escape(text[index].unicode());
        if (replacement.isEmpty())
            continue;
        result += text.sliced(plainFrom, index - plainFrom).toUtf8();
        result += replacement;
        plainFrom = index + 1;
    }
    result += text.sliced(plainFrom).toUtf8();
    return result;
}

} // namespace

bool isTerminalControl(char16_t code)
{
    return code < 0x20 || (code >= 0x7F && code < 0xA0) || code == 0x061C || code == 0x200E || code == 0x200F ||
           (code >= 0x202A && code <= 0x202E) || (code >= 0x2066 && code <= 0x2069);
}

QByteArray terminalText(const QString &text)
{
    return escaped(text, [](char16_t code) -> QByteArray {
        if (code == u'\\')
            return "\\\\";
        if (!isTerminalControl(code))
            return {};
        return code < 0x100 ? "\\x" + hexCode(code, 2) : "\\u" + hexCode(code, 4);
    });
}

QByteArray terminalSafeJson(const QByteArray &json)
{
    // Outside strings JSON has only ASCII punctuation, digits and letters:
    // every control found is inside a string, where \uXXXX stands for it.
    return escaped(QString::fromUtf8(json), [](char16_t code) -> QByteArray {
        return isTerminalControl(code) ? "\\u" + hexCode(code, 4) : QByteArray();
    });
}
