#pragma once
// PlaceLookup fills address texts: it asks GpsService for the place of a
// photo's GPS position and tells who asked when the answer comes. The
// desktop program and the batch program look places up through it.

#include <QList>
#include <QObject>
#include <QString>

#include "model/image_detail_info.h"

class PlaceLookup : public QObject {
    Q_OBJECT
public:
    explicit PlaceLookup(QObject *parent = nullptr) : QObject(parent) {}

    // Asks for the place of the photo's position for its address text of
    // that id. Nothing is asked when the photo has no position or no such
    // address text, or when the text was looked up or is being looked up.
    // True when asked: `answered` follows, once.
    bool lookUp(const ImageDetailInfo &photo, qint64 customTextId);
    bool isLookingUp() const { return !_pending.isEmpty(); }
    // Stops asking; answers still on their way are dropped.
    void shutdown();

    // Marks the address text of that id looked up, wherever it is among the
    // photos (an undo may have put a copy in place), and gives it the place
    // unless that is empty. The photo it belongs to; null when none has it.
    static ImageDetailInfoRef writePlace(const QList<ImageDetailInfoRef> &photos, qint64 customTextId,
                                         const QString &place);

signals:
    // The place found, or the reason none was (then place is what the
    // service answers for nowhere, "Unknown").
    void answered(qint64 customTextId, const QString &place, const QString &error);

private:
    QList<qint64> _pending;
    bool _shutDown = false;
};
