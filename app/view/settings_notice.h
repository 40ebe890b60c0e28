#pragma once
// Tells the user that the settings cannot be saved: once in a run, however
// many changes fail after the first.

class QWidget;

// Opens the notice over parent's window unless the user was told already.
void tellSettingsNotSaved(QWidget *parent);
