#pragma once
// The Basic Information panel: the selected photo's show-info list as
// read-only label/value lines.

#include <QWidget>

class PhotoBasicEntity;
class PhotoService;
class QGridLayout;
class QLabel;
class QStackedLayout;

class BasicInfo : public QWidget {
    Q_OBJECT
public:
    explicit BasicInfo(PhotoService &service, QWidget *parent = nullptr);

    // The label shown for an item key; a key without one is shown as it is.
    static QString getLocalizeTextForKey(const QString &itemKey);
    // The value shown for an item: the flash's "open" and "close" in the
    // interface language, every other value as the list holds it.
    static QString localizedValue(const QString &itemKey, const QString &value);
    // The value shown for an item the user has not edited: what the photo
    // records, also where the frame shows another name (the maker's brand,
    // the photographer's gear); an edited text as the user wrote it.
    static QString recordedValue(const QString &itemKey, const QString &value, const PhotoBasicEntity &entity);
    // The lines shown now, as "label: value".
    QStringList shownLines() const;

private:
    void _refresh();

    PhotoService &_service;
    QStackedLayout *_stack;
    QLabel *_loading;
    QWidget *_lines;
    QGridLayout *_grid;
};
