/*
 * Fills an editable dropdown with the application's families and then the system's, and completes
 * typed text from the same list. Each entry stores the real family name as its value, while its
 * label may be a more readable form.
 */
#include "common/font_family_dropdown.h"

#include <QCompleter>
#include <QFontDatabase>
#include <QLineEdit>

#include "utils/app_fonts.h"

using namespace Qt::Literals::StringLiterals;

namespace {

QString ownFamilyLabel(const QString &family)
{
    if (family == u"NexaLight"_s)
        return u"Nexa Light"_s;
    if (family == u"NexaBold"_s)
        return u"Nexa Bold"_s;
    return family;
}

} // namespace

FontFamilyDropdown::FontFamilyDropdown(int width, QWidget *parent) : CommonDropdown(width, parent)
{
    setEditable(true);
    setInsertPolicy(QComboBox::NoInsert);
    // The completer works on the dropdown's own model, so it follows each refill by showFamily.
    auto *search = new QCompleter(model(), this);
    search->setCaseSensitivity(Qt::CaseInsensitive);
    search->setFilterMode(Qt::MatchContains);
    search->setCompletionMode(QCompleter::PopupCompletion);
    setCompleter(search);
    // A typed text that names no family goes back to the shown one.
    connect(lineEdit(), &QLineEdit::editingFinished, this, [this] {
        if (findText(lineEdit()->text(), Qt::MatchFixedString) < 0)
            lineEdit()->setText(currentText());
    });
}

int FontFamilyDropdown::ownFamilyCount()
{
    return int(styleEditorFontFamilies().size());
}

void FontFamilyDropdown::showFamily(const QString &family)
{
    QList<DropdownOption> options;
    for (const QString &own : styleEditorFontFamilies())
        options.append({ownFamilyLabel(own), own});
    setOptions(options, family);
    // The blocker inside setOptions has already ended, so the additions below need their own.
    const QSignalBlocker quiet(this);
    insertSeparator(count());
    for (const QString &installed : QFontDatabase::families()) {
        // Leaves out families already listed above the separator.
        if (!styleEditorFontFamilies().contains(installed) && !QFontDatabase::isPrivateFamily(installed))
            addItem(installed, installed);
    }
    // Needed again: an installed family was not yet in the list when setOptions looked for it.
    setValue(family);
}
