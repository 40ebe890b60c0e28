/*
 * Keeps an undo and a redo stack of whole photo states for each photo. record() has to run before
 * the edit, since it captures the photo as it stands; undo and redo then swap the current state
 * with a stored one through _step(). States share no item objects with the photo, because items
 * are copied both on capture and on restore. The stacks are keyed by the photo's address and stay
 * until clear(), so recorded photos should live until then.
 */
#include "service/edit_history.h"

namespace {

constexpr qint64 kCoalesceMs = 1500;

// Copying the list alone would copy pointers, and later edits would change the stored state too.
// The pointers must not be null.
template <typename Item> QList<std::shared_ptr<Item>> deepCopy(const QList<std::shared_ptr<Item>> &items)
{
    QList<std::shared_ptr<Item>> copies;
    for (const auto &item : items)
        copies.append(std::make_shared<Item>(*item));
    return copies;
}

} // namespace

PhotoEditState PhotoEditState::capture(const ImageDetailInfo &photo)
{
    const ShowInfoListRef &showInfo = photo.basicEntity.showInfoList;
    const TemplateSettingInfo &settings = photo.templateSettingInfo;
    // Made in one piece so that the border settings are copied, never
    // default-made: a new BorderSettingInfo reads the logo store and replaces
    // every photo's logo options.
    PhotoEditState state{
        .showInfoListObject = showInfo,
        .showInfoValues = showInfo ? *showInfo : ShowInfoList(),
        .border = photo.borderSettingInfo,
        .templateOptions = settings.options(),
        .texts = deepCopy(settings.textWatermarkList),
        .logos = deepCopy(settings.logoPaintInfoList),
        .lines = deepCopy(settings.lineInfoList),
    };
    // The border copy above still points at the photo's own custom texts, so they are replaced by
    // copies.
    state.border.customTextList = deepCopy(photo.borderSettingInfo.customTextList);
    return state;
}

void PhotoEditState::restoreInto(ImageDetailInfo &photo) const
{
    // The values go back into the same list object, so other holders of it see them as well.
    if (showInfoListObject) {
        *showInfoListObject = showInfoValues;
        photo.basicEntity.showInfoList = showInfoListObject;
    }
    photo.borderSettingInfo = border;
    photo.borderSettingInfo.customTextList = deepCopy(border.customTextList);
    // The border settings must refer to the same list object as the photo, or the two would drift
    // apart.
    photo.borderSettingInfo.basicInfoMapList = showInfoListObject;
    TemplateSettingInfo &settings = photo.templateSettingInfo;
    settings.setOptions(templateOptions);
    settings.textWatermarkList = deepCopy(texts);
    settings.logoPaintInfoList = deepCopy(logos);
    settings.lineInfoList = deepCopy(lines);
}

void EditHistory::record(const ImageDetailInfoRef &photo, const QString &coalesceKey)
{
    if (!photo)
        return;
    // Worked out before the three fields below are overwritten. The wait counts from the previous
    // call, not from the start of the burst: calls at 0, 1000 and 2000 ms make one step, though
    // 2000 exceeds 1500.
    const bool sameBurst = !coalesceKey.isEmpty() && coalesceKey == _lastKey && _lastPhoto == photo.get() &&
                           _sinceLast.isValid() && _sinceLast.elapsed() < kCoalesceMs;
    _lastKey = coalesceKey;
    _lastPhoto = photo.get();
    _sinceLast.restart();
    Stacks &stacks = _stacks[photo.get()];
    stacks.redo.clear();
    // The step already stored holds the state before the burst, so nothing is added. After an undo
    // has emptied the stack there is no step to join, and a new one is made.
    if (sameBurst && !stacks.undo.isEmpty())
        return;
    stacks.undo.append(PhotoEditState::capture(*photo));
    // The 101st step pushes out the oldest.
    if (stacks.undo.size() > kMaxSteps)
        stacks.undo.removeFirst();
}

bool EditHistory::undo(const ImageDetailInfoRef &photo)
{
    return _step(photo, &Stacks::undo, &Stacks::redo);
}

bool EditHistory::redo(const ImageDetailInfoRef &photo)
{
    return _step(photo, &Stacks::redo, &Stacks::undo);
}

bool EditHistory::_step(const ImageDetailInfoRef &photo, QList<PhotoEditState> Stacks::*from,
                        QList<PhotoEditState> Stacks::*to)
{
    if (!photo)
        return false;
    // One lookup into a named entry: a photo never edited has none, and no
    // step is taken from an empty stack.
    const auto entry = _stacks.find(photo.get());
    if (entry == _stacks.end())
        return false;
    QList<PhotoEditState> &source = (*entry).*from;
    if (source.isEmpty())
        return false;
    // The current state must be captured before restoring, or the opposite stack would get the
    // restored state and the way back would be lost.
    const PhotoEditState previous = source.takeLast();
    ((*entry).*to).append(PhotoEditState::capture(*photo));
    previous.restoreInto(*photo);
    // Without a key the next edit cannot join the burst from before this step, so it gets a step
    // of its own.
    _lastKey.clear();
    return true;
}

void EditHistory::dropRedo(const ImageDetailInfoRef &photo)
{
    if (!photo)
        return;
    if (const auto entry = _stacks.find(photo.get()); entry != _stacks.end())
        entry->redo.clear();
}

bool EditHistory::canUndo(const ImageDetailInfoRef &photo) const
{
    if (!photo)
        return false;
    // constFind() adds no entry, so asking about an unedited photo leaves the table as it is.
    const auto entry = _stacks.constFind(photo.get());
    return entry != _stacks.cend() && !entry->undo.isEmpty();
}

bool EditHistory::canRedo(const ImageDetailInfoRef &photo) const
{
    if (!photo)
        return false;
    const auto entry = _stacks.constFind(photo.get());
    return entry != _stacks.cend() && !entry->redo.isEmpty();
}

void EditHistory::clear()
{
    _stacks.clear();
    _lastPhoto = nullptr;
    _lastKey.clear();
}
