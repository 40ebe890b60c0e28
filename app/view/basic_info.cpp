/*
 * Shows the selected photo's information on a two-page stack: page 0 is a single label for
 * messages, page 1 a scrolling grid of label and value pairs. The service's signals lead to
 * _refresh, which picks the page and rebuilds the whole grid from the service's list. On the way
 * to the screen a value passes recordedValue first and localizedValue second. shownLines reads the
 * result back from the widgets, not from the service.
 */
#include "view/basic_info.h"

#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QStackedLayout>

#include "common/common_widget.h"
#include "l10n.h"
#include "model/frame_texts.h"
#include "service/photo_service.h"

using namespace Qt::Literals::StringLiterals;

BasicInfo::BasicInfo(PhotoService &service, QWidget *parent)
    : QWidget(parent), _service(service), _stack(new QStackedLayout(this)),
      _loading(new QLabel(S::current().loading())), _lines(new QWidget), _grid(new QGridLayout(_lines))
{
    _loading->setAlignment(Qt::AlignCenter);
    _loading->setObjectName(u"loadingText"_s);
    _grid->setContentsMargins(2, 2, 2, 2);
    _grid->setHorizontalSpacing(10);
    _grid->setColumnMinimumWidth(0, 100);
    _grid->setColumnStretch(1, 1);
    _grid->setAlignment(Qt::AlignTop);
    // The order of these two calls fixes the page numbers: 0 is the message and 1 the grid, as
    // _refresh and shownLines assume.
    _stack->addWidget(_loading);
    _stack->addWidget(new ScrollWidget(Qt::Vertical, _lines));
    // The selected photo's lines: they come with its import and follow its edited texts.
    connect(&_service, &PhotoService::selectionChanged, this, &BasicInfo::_refresh);
    connect(&_service, &PhotoService::listChanged, this, &BasicInfo::_refresh);
    connect(&_service, &PhotoService::photoChanged, this, [this](const ImageDetailInfoRef &photo) {
        if (photo == _service.selectedPhoto())
            _refresh();
    });
    // The signals tell only of later changes, so what the service already holds is shown here.
    _refresh();
}

QString BasicInfo::getLocalizeTextForKey(const QString &itemKey)
{
    const FrameText *text = findFrameText(itemKey);
    return text ? text->localizedLabel() : itemKey;
}

QString BasicInfo::localizedValue(const QString &itemKey, const QString &value)
{
    // The flash's values are words; every other value is a number, a name or
    // a text the user typed, shown as it is, but a bare number typed for a
    // value with a unit gets its unit ("2.8" as "f/2.8").
    if (itemKey == FrameTextKey::flashLight) {
        if (value == u"open"_s)
            return S::current().flashOpen();
        if (value == u"close"_s)
            return S::current().flashClose();
    }
    // Prefix and suffix are joined so that either one alone counts as a unit.
    if (const FrameText *text = findFrameText(itemKey);
        text && !(text->formatter.prefix + text->formatter.suffix).isEmpty())
        return text->formatter.withUnit(value);
    return value;
}

QString BasicInfo::recordedValue(const QString &itemKey, const QString &value, const PhotoBasicEntity &entity)
{
    const FrameText *text = findFrameText(itemKey);
    // A value counts as unedited when it equals what the formatter makes of the entity's field. If
    // the formatter gives nothing, the comparison fails too and the value is returned as it came.
    if (!text || text->formatter.format(text->field(entity)) != value)
        return value; // a text the user wrote
    return text->formatter.format(text->recordedField(entity)).value_or(value);
}

void BasicInfo::_refresh()
{
    const auto item = _service.selectedPhoto();
    const ShowInfoListRef lines = _service.getSelectItemBasicData();
    if (item && !item->loadError.isEmpty()) {
        // A photo that could not be read says why instead of "Loading".
        _loading->setWordWrap(true);
        _loading->setText(S::current().messageFailed() + u'\n' + QFileInfo(item->file).fileName() + u":\n"_s +
                          item->loadError);
        _stack->setCurrentIndex(0);
        return;
    }
    _loading->setWordWrap(true);
    // With no photo at all there is nothing to wait for: say how to add one.
    const bool noPhotos = _service.imageList().isEmpty() && !_service.isLoading();
    _loading->setText(noPhotos ? S::current().messageNoPhotos() : S::current().loading());
    // The photo is tested first, so the list is looked into only when one is selected. The old
    // grid rows stay behind the message page until the next rebuild.
    if (!item || lines->isEmpty()) {
        _stack->setCurrentIndex(0);
        return;
    }
    // takeAt hands over only the layout item. The label itself is still a child of _lines and
    // would stay on screen under the new rows, so it is deleted first.
    while (QLayoutItem *old = _grid->takeAt(0)) {
        delete old->widget();
        delete old;
    }
    int row = 0;
    for (const ShowInfoItem &line : *lines) {
        const QString key = line.value(kShowInfoLabel);
        // A key without a frame text is still shown, with the key as its label. Since row grows
        // only for shown lines, a skipped one leaves no gap.
        if (const FrameText *text = findFrameText(key); text && !text->basicInfoLine)
            continue;
        auto *label = new QLabel(getLocalizeTextForKey(key) + u':', _lines);
        label->setObjectName(u"infoLabel"_s);
        label->setAlignment(Qt::AlignRight | Qt::AlignTop);
        label->setMinimumWidth(100);
        auto *value =
            new QLabel(localizedValue(key, recordedValue(key, line.value(kShowInfoValue), item->basicEntity)), _lines);
        value->setObjectName(u"infoValue"_s);
        value->setWordWrap(true);
        value->setTextInteractionFlags(Qt::TextSelectableByMouse);
        _grid->addWidget(label, row, 0);
        _grid->addWidget(value, row, 1);
        ++row;
    }
    _stack->setCurrentIndex(1);
}

QStringList BasicInfo::shownLines() const
{
    QStringList shown;
    if (_stack->currentIndex() == 0)
        return {_loading->text()};
    // The grid keeps its row count when items are taken out: after 12 lines and then 8, rows 8 to
    // 11 have no items, hence the null check below.
    for (int row = 0; row < _grid->rowCount(); ++row) {
        QLayoutItem *label = _grid->itemAtPosition(row, 0);
        QLayoutItem *value = _grid->itemAtPosition(row, 1);
        if (label && value)
            shown.append(qobject_cast<QLabel *>(label->widget())->text() + u' ' +
                         qobject_cast<QLabel *>(value->widget())->text());
    }
    return shown;
}
