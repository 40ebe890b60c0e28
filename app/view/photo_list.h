#pragma once
// The photo strip along the bottom of the window and its status line.

#include <QLabel>
#include <QWidget>

#include "extra/image_bytes.h"

class PhotoService;
class QHBoxLayout;

// One thumbnail tile; a click selects its photo.
class PhotoTile : public QWidget {
    Q_OBJECT
public:
    PhotoTile(int index, QWidget *parent = nullptr);
    // bytes may be null (no thumbnail yet); it is decoded only when it changed.
    // failed: the photo could not be read; the tile shows a broken-image mark
    // and the placeholder (then its file name) instead of "Loading".
    void show(const ImageBytes *bytes, const QString &placeholder, bool selected, bool failed = false);
    bool isFailed() const { return _failed; }
    int index() const { return _index; }
    bool isSelectedTile() const { return _selected; }
    QString placeholder() const { return _placeholder; }

signals:
    void clicked(int index);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    int _index;
    QImage _thumbnail;
    const char *_thumbnailSource = nullptr;
    QString _placeholder;
    bool _failed = false;
    bool _selected = false;
};

class PhotoList : public QWidget {
    Q_OBJECT
public:
    explicit PhotoList(PhotoService &service, QWidget *parent = nullptr);
    QList<PhotoTile *> tiles() const { return _tiles; }

private:
    void _refresh();

    PhotoService &_service;
    QWidget *_strip;
    QHBoxLayout *_stripLayout;
    QList<PhotoTile *> _tiles;
};

// "Total 3 photos, currently showing 2 / b.jpg" next to the strip's title.
class PhotoListTitleBarInfo : public QLabel {
    Q_OBJECT
public:
    explicit PhotoListTitleBarInfo(PhotoService &service, QWidget *parent = nullptr);

private:
    void _refresh();
    PhotoService &_service;
};
