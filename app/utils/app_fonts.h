#pragma once
// The font families the application names: "Aileron" for frame texts,
// "SourceHanSans" for the interface and the families of the style editor.
// Each resolves to a freely licensed font installed with the application's
// packages, with a CJK font behind it so Chinese texts never draw as boxes.

#include <QString>
#include <QStringList>

// The families the style editor offers, in its order (values, not labels).
const QStringList &styleEditorFontFamilies();

// Makes every application family resolve in Qt's font database. Call once
// after the application object exists; later calls do nothing.
void registerApplicationFonts();
