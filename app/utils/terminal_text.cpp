#include "utils/terminal_text.h"

QByteArray terminalText(const QString &text)
{
    QByteArray escaped;
    escaped.reserve(text.size());
    qsizetype plainFrom = 0; // start of the run of plain characters not yet copied
    for (qsizetype index = 0; index < text.size(); ++index) {
        const char16_t code = text[index].unicode();
        // C0 and C1 controls and DEL: a file name's ESC, BEL or CR would
        // otherwise drive the terminal.
        if (code >= 0x20 && !(code >= 0x7F && code < 0xA0))
            continue;
        escaped += QStringView(text).sliced(plainFrom, index - plainFrom).toUtf8();
        escaped += "\\x" + QByteArray::number(int(code), 16).rightJustified(2, '0');
        plainFrom = index + 1;
    }
    escaped += QStringView(text).sliced(plainFrom).toUtf8();
    return escaped;
}
