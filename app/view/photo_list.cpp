/*
 * Mirrors the service's photo list as a row of fixed-width tiles and a one-line status text.
 * Clicks and keys don't mark a tile themselves: they go through _select to the service, and the
 * tiles follow when its listChanged or selectionChanged signal runs _refresh. Tiles are reused by
 * position, so a tile's index stays fixed while the photo it shows may change.
 */
#include "view/photo_list.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

#include "common/common_widget.h"
#include "l10n.h"
#include "service/photo_service.h"
#include "utils/image_decoding.h"

using namespace Qt::Literals::StringLiterals;

namespace {

// Sets the width of a tile and also serves to count the tiles in view, so Page Up and Page Down
// stay in step with the layout.
constexpr int kTileWidth = 120;

} // namespace

PhotoTile::PhotoTile(int index, QWidget *parent) : QWidget(parent), _index(index)
{
    setFixedWidth(kTileWidth);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    setCursor(Qt::PointingHandCursor);
}

void PhotoTile::show(const ImageBytes *bytes, const QString &placeholder, bool selected, bool failed)
{
    _failed = failed;
    const char *source = bytes ? bytes->view().data() : nullptr;
    // The address of the data, not its content, tells whether the thumbnail changed, which spares
    // a decoding on each refresh. The stored pointer is only compared, never read. With null bytes
    // the old image is dropped and the placeholder shows.
    if (source != _thumbnailSource) {
        _thumbnailSource = source;
        _thumbnail = QImage();
        if (bytes)
            _thumbnail = decodeImage(bytes->view(), ImageFormat::jpeg);
    }
    _placeholder = placeholder;
    _selected = selected;
    update();
}

void PhotoTile::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.fillRect(rect(), _selected ? QColor(0xBD, 0xBD, 0xBD) : QColor(0x75, 0x75, 0x75));
    painter.setPen(QPen(QColor(0x21, 0x21, 0x21), 2));
    // The 2-pixel pen is centred on the line, so the inset of 1 keeps the whole frame inside the
    // widget.
    painter.drawRect(rect().adjusted(1, 1, -1, -1));
    const QRect box = rect().adjusted(5, 5, -5, -5);
    QRect content = box;
    if (!_thumbnail.isNull()) {
        // Fits the thumbnail into the box without distortion, enlarging a small one. In a box of
        // 110 x 90, a 300 x 200 thumbnail becomes 110 x 73 and is centred.
        const QSize fitted = _thumbnail.size().scaled(box.size(), Qt::KeepAspectRatio);
        content = QRect(box.center() - QPoint(fitted.width() / 2, fitted.height() / 2), fitted);
        painter.drawImage(content, _thumbnail);
    } else if (_failed) {
        // A broken picture: a frame with a jagged crack, the file name below.
        painter.setRenderHint(QPainter::Antialiasing);
        const QColor ink = _selected ? QColor(0x21, 0x21, 0x21) : QColor::fromRgba(theme::kLightGrey);
        const QRectF mark(box.center().x() - 16, box.top() + 12, 32, 26);
        painter.setPen(QPen(ink, 2));
        painter.drawRect(mark);
        painter.drawPolyline(QPolygonF(
            {QPointF(mark.center().x() - 2, mark.top()), QPointF(mark.center().x() + 4, mark.top() + 9),
             QPointF(mark.center().x() - 3, mark.top() + 16), QPointF(mark.center().x() + 2, mark.bottom())}));
        // The name starts 6 pixels below the mark and gets the rest of the box. It may break at
        // any character, since a file name often has no spaces to wrap at.
        const QRect textBox(box.left(), int(mark.bottom()) + 6, box.width(), box.bottom() - int(mark.bottom()) - 6);
        painter.drawText(textBox, Qt::AlignHCenter | Qt::AlignTop | Qt::TextWrapAnywhere, _placeholder);
        content = box;
    } else {
        // Dark on the light tile of the selected photo, light on the others.
        painter.setPen(_selected ? QColor(0x21, 0x21, 0x21) : QColor::fromRgba(theme::kLightGrey));
        painter.drawText(box, Qt::AlignCenter, _placeholder);
        // The selection frame goes around the measured text here, as there is no picture to
        // surround.
        content = painter.fontMetrics().boundingRect(box, Qt::AlignCenter, _placeholder);
    }
    if (_selected) {
        painter.setPen(QPen(Qt::white, 3));
        painter.drawRect(content.adjusted(-1, -1, 1, 1));
    }
}

void PhotoTile::mouseReleaseEvent(QMouseEvent *event)
{
    // A release outside the tile doesn't count, so the user can cancel a click by dragging away.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit clicked(_index);
}

PhotoList::PhotoList(PhotoService &service, QWidget *parent)
    : QWidget(parent), _service(service), _strip(new QWidget), _stripLayout(new QHBoxLayout(_strip)),
      _scroll(new ScrollWidget(Qt::Horizontal, _strip, this))
{
    setFocusPolicy(Qt::StrongFocus);
    _stripLayout->setContentsMargins(0, 0, 0, 0);
    _stripLayout->setSpacing(0);
    // However many tiles there are, each keeps its width: the strip grows and scrolls.
    _stripLayout->setSizeConstraint(QLayout::SetMinimumSize);
    // The stretch stays last and takes up spare width, which keeps a few tiles together at the
    // left.
    _stripLayout->addStretch();
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(_scroll);
    connect(&_service, &PhotoService::listChanged, this, &PhotoList::_refresh);
    connect(&_service, &PhotoService::selectionChanged, this, &PhotoList::_refresh);
    _refresh();
}

void PhotoList::_refresh()
{
    const qsizetype count = _service.imageList().size();
    // Surplus tiles go from the end, so the remaining indexes still match their positions.
    // Deleting a widget also takes it out of its layout.
    while (_tiles.size() > count)
        delete _tiles.takeLast();
    while (_tiles.size() < count) {
        auto *tile = new PhotoTile(int(_tiles.size()), _strip);
        connect(tile, &PhotoTile::clicked, this, [this](int index) {
            setFocus(Qt::MouseFocusReason);
            _select(index);
        });
        // Runs before the append, so the size is the new tile's own index. With two tiles the
        // third goes to position 2 and pushes the stretch to 3.
        _stripLayout->insertWidget(int(_tiles.size()), tile);
        _tiles.append(tile);
    }
    const int selected = _service.selectFileIndex();
    for (PhotoTile *tile : std::as_const(_tiles)) {
        const auto photo = _service.photoAt(tile->index());
        const ImageBytes *bytes = photo && photo->thumbnail.imageBytes ? &*photo->thumbnail.imageBytes : nullptr;
        const bool failed = photo && !photo->loadError.isEmpty();
        tile->show(bytes, failed ? QFileInfo(photo->file).fileName() : S::current().loading(),
                   tile->index() == selected, failed);
    }
    // Scrolls only when the selection moved; other refreshes leave the strip where the user
    // scrolled it.
    if (selected != _shownSelection && selected >= 0 && selected < _tiles.size())
        _scroll->ensureWidgetVisible(_tiles[selected], 0, 0);
    _shownSelection = selected;
}

void PhotoList::_select(int index)
{
    const int last = int(_service.imageList().size()) - 1;
    if (last < 0)
        return;
    // Callers may pass an index out of range. With 10 photos, index 8 selected and 5 tiles in
    // view, Page Down asks for 13 and gets 9. The return above guarantees that last is not below
    // 0, which clamp needs.
    index = std::clamp(index, 0, last);
    if (index != _service.selectFileIndex())
        _service.setSelectFileIndex(index);
}

int PhotoList::_tilesInView() const
{
    // Counts whole tiles: a view 650 pixels wide gives 5. The minimum of 1 lets paging move even
    // in a very narrow view.
    return std::max(1, _scroll->viewport()->width() / kTileWidth);
}

void PhotoList::keyPressEvent(QKeyEvent *event)
{
    const int current = std::max(0, _service.selectFileIndex());
    switch (event->key()) {
    case Qt::Key_Home:
        _select(0);
        break;
    case Qt::Key_End:
        // With an empty list this passes -1, but _select returns before using it.
        _select(int(_service.imageList().size()) - 1);
        break;
    case Qt::Key_PageUp:
        _select(current - _tilesInView());
        break;
    case Qt::Key_PageDown:
        _select(current + _tilesInView());
        break;
    default:
        // The base class leaves the event ignored, so other keys can travel on to the parent
        // widget.
        QWidget::keyPressEvent(event);
        return;
    }
    event->accept();
}

PhotoListTitleBarInfo::PhotoListTitleBarInfo(PhotoService &service, QWidget *parent) : QLabel(parent), _service(service)
{
    setObjectName(u"photoListInfo"_s);
    setContentsMargins(10, 0, 0, 0);
    connect(&_service, &PhotoService::listChanged, this, &PhotoListTitleBarInfo::_refresh);
    connect(&_service, &PhotoService::selectionChanged, this, &PhotoListTitleBarInfo::_refresh);
    _refresh();
}

void PhotoListTitleBarInfo::_refresh()
{
    const int total = int(_service.imageList().size());
    const auto selected = _service.selectedPhoto();
    if (total < 1 || !selected || selected->basicEntity.fileName.isEmpty()) {
        setText({});
        return;
    }
    // The service counts from 0 and the text from 1.
    setText(S::current().imageListInfo(total, _service.selectFileIndex() + 1, selected->basicEntity.fileName));
}
