#pragma once
// Text from outside (a file name, an option, a reason) made safe to print on
// a terminal.

#include <QByteArray>
#include <QString>

// text for a terminal line: control characters (ESC, BEL, CR, ...) written
// as \x1b and so on, so that a file name or a reason cannot move the cursor,
// clear the screen or set the window's title.
QByteArray terminalText(const QString &text);
