#pragma once
// The photo strip along the bottom of the window and its status line.

#include <QLabel>
#include <QWidget>

#include "extra/image_bytes.h"

class PhotoService;
class QHBoxLayout;
class ScrollWidget;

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

// The strip of tiles. It keeps the selected photo's tile in view; with the
// keyboard focus, Home and End select the first and the last photo, Page Up
// and Page Down move by a strip's width (Left and Right work everywhere, see
// the home page).
class PhotoList : public QWidget {
    Q_OBJECT
public:
    explicit PhotoList(PhotoService &service, QWidget *parent = nullptr);
    QList<PhotoTile *> tiles() const { return _tiles; }
    ScrollWidget *scrollArea() const { return _scroll; }

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void _refresh();
    void _select(int index);
    int _tilesInView() const;

    PhotoService &_service;
    QWidget *_strip;
    QHBoxLayout *_stripLayout;
    ScrollWidget *_scroll;
    QList<PhotoTile *> _tiles;
    int _shownSelection = -1;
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
