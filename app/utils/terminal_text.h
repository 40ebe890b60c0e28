#pragma once
// Text from outside (a file name, an option, a reason) made safe to print on
// a terminal.

#include <QByteArray>
#include <QString>

// Characters a terminal acts on instead of showing: C0 and C1 controls, DEL,
// and the bidirectional controls (embeddings, overrides, isolates and marks)
// that reorder the rest of the line.
bool isTerminalControl(char16_t code);

// text for a terminal line, in UTF-8: a control written as \x1b (below
// U+0100) or \u202e, and a backslash as \\, so that a file name or a reason
// cannot move the cursor, clear the screen, set the window's title or flip
// the line, and a name holding the four characters \x1b prints unlike a real
// escape.
QByteArray terminalText(const QString &text);

// A compact JSON document (UTF-8) with every terminal control inside its
// strings written as a \uXXXX escape; JSON writers leave DEL, C1 and the
// bidirectional controls raw. The document reads back the same.
QByteArray terminalSafeJson(const QByteArray &json);
