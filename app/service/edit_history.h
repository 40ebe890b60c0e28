#pragma once
// Undo and redo of the user's edits on a photo: texts, custom texts, logo
// choice, template and options, item positions and styles. Each edit first
// records the photo's editable state; undo puts a recorded state back.

#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QString>

#include "model/image_detail_info.h"

// Everything the user can edit on one photo, copied deep.
struct PhotoEditState {
    ShowInfoListRef showInfoListObject;
    ShowInfoList showInfoValues;
    BorderSettingInfo border;
    TemplateOptions templateOptions;
    QList<TextWatermarkRef> texts;
    QList<LogoPaintInfoRef> logos;
    QList<LineInfoRef> lines;

    static PhotoEditState capture(const ImageDetailInfo &photo);
    // Puts the state back into the photo's records.
    void restoreInto(ImageDetailInfo &photo) const;
};

class EditHistory {
public:
    static constexpr int kMaxSteps = 100;

    // Records the photo's state before an edit. Edits with the same
    // coalesceKey in quick succession (typing in one field) make one step.
    void record(const ImageDetailInfoRef &photo, const QString &coalesceKey = {});
    // Restores the state before the last edit; false when there is none.
    bool undo(const ImageDetailInfoRef &photo);
    bool redo(const ImageDetailInfoRef &photo);
    // A change made without a step of its own (the moves of a drag, whose
    // start recorded the step) makes the photo's redo steps stale.
    void dropRedo(const ImageDetailInfoRef &photo);
    bool canUndo(const ImageDetailInfoRef &photo) const;
    bool canRedo(const ImageDetailInfoRef &photo) const;
    void clear();

private:
    struct Stacks {
        QList<PhotoEditState> undo;
        QList<PhotoEditState> redo;
    };
    // Restores the last state of `from`, keeping the current one on `to`.
    bool _step(const ImageDetailInfoRef &photo, QList<PhotoEditState> Stacks::*from, QList<PhotoEditState> Stacks::*to);

    QHash<const ImageDetailInfo *, Stacks> _stacks;
    const ImageDetailInfo *_lastPhoto = nullptr;
    QString _lastKey;
    QElapsedTimer _sinceLast;
};
