#pragma once
// PhotoService: the front door the screens use. It owns the photo list, the
// selection, the preview of the selected photo and the interface locale, and
// offers the editing operations on the selected photo; the import, the export
// and the place lookup are classes of their own that it owns and drives.
// Screens listen to the signals that say what changed.

#include <QByteArray>
#include <QHash>
#include <QDate>
#include <QList>
#include <QObject>
#include <QPointF>
#include <QString>
#include <QThreadPool>

#include <functional>
#include <optional>

#include "l10n.h"
#include "model/common_entity.h"
#include "model/image_detail_info.h"
#include "service/edit_history.h"
#include "service/export_options.h"
#include "service/frame_render.h"
#include "service/photo_export.h"
#include "service/photo_import.h"
#include "service/place_lookup.h"
#include "service/photo_preview.h"
#include "utils/app_logging.h"
#include "utils/image_utils.h"

class PhotoService : public QObject {
    Q_OBJECT
public:
    explicit PhotoService(QObject *parent = nullptr);

    // The photos, in the order of the list.
    const QList<ImageDetailInfoRef> &imageList() const { return _imageList; }
    // Puts photos already read into the list in place of its photos, without
    // an import (a restored session, a test). The selection is the caller's:
    // select one of them next.
    void replaceList(const QList<ImageDetailInfoRef> &photos);
    // The photo last selected; every editing operation acts on it. Null
    // while none is.
    const ImageDetailInfoRef &currentItem() const { return _currentItem; }
    int selectFileIndex() const { return _selectFileIndex; }
    const AppLocale &locale() const { return _locale; }
    // Whether the preview shows the frame (see setShowFrame).
    bool isShowTemplate() const { return _isShowTemplate; }
    const Logger &logger() const { return _logger; }
    // The selected photo's preview: its encoded picture, the picture decoded
    // at the view's size, or why there is none.
    PhotoPreview &preview() { return *_preview; }
    const PhotoPreview &preview() const { return *_preview; }

    // Announces everything at once (every signal below, then `changed`),
    // for a caller that changed records in ways the service cannot name.
    void notifyListeners();

    // --- queries ---
    // The photo at selectFileIndex; null when none is selected.
    ImageDetailInfoRef getSelectItem() const;
    // The selected photo's own show-info list (not a copy); a new empty list
    // when nothing is selected.
    ShowInfoListRef getSelectItemBasicData() const;
    ImageDetailInfoRef getItem(qsizetype index) const;
    // The same photos, read-only: what the screens show. Screens change a
    // photo only through the edit operations below.
    std::shared_ptr<const ImageDetailInfo> currentPhoto() const { return _currentItem; }
    std::shared_ptr<const ImageDetailInfo> selectedPhoto() const { return getSelectItem(); }
    std::shared_ptr<const ImageDetailInfo> photoAt(qsizetype index) const { return getItem(index); }
    // The frame item selected on the current photo; null when none is.
    DrawComponentRef selectedItem() const
    {
        return _currentItem ? _currentItem->templateSettingInfo.getDrawComponent() : nullptr;
    }

    // --- selection ---
    void resetSelectFileIndex() { _selectFileIndex = -1; }
    // Re-derives the current photo's logo choice and texts from its show-info
    // list. Needs a current photo.
    void initBorderSettingInfo();

    // --- frame settings of the current photo ---
    // Needs a current photo; null otherwise or when no option has the value.
    CammeraLogoRef setBorderSettingInfoLogo(const QString &value);
    void setSelectTemplateValue(const QString &value);
    void updateGaussOptionIsDisplayLensParameters(bool value);
    void updateGaussOptionIsShootDateTime(bool value);
    void updateShowTemplateTextAndLogo(bool value);
    // Rebuilds the logo options after the custom store changed, re-derives the
    // current photo's settings and announces. Needs a current photo.
    void reloadLogoOptions();

    // Gives every photo but the current one the template and options, dropping
    // its custom texts and laid-out items. Announces nothing.
    void setTemplateForAllImages(const TemplateOptions &options);

    // --- rendering ---
    // Lays the photo's frame out (its item lists change) and takes the snapshot
    // that rendering needs. Throws FrameRenderError when the photo has no size.
    FrameRenderJob prepareTemplateImage(ImageDetailInfo &item, bool isExport);
    // Lays out and renders on the calling thread: the encoded framed photo, or
    // empty when refreshWatermark asks only for the layout. Throws
    // FrameRenderError when the photo cannot be framed.
    QByteArray createTemplateImage(const ImageDetailInfoRef &item, bool isExport = false,
                                   bool refreshWatermark = false);

    // --- selection and preview ---
    // Selects the photo at index, derives its frame settings, announces the
    // selection at once and has its preview made off this thread; done runs
    // once the preview is there with the selected photo (null for an empty
    // list).
    void setSelectFileIndex(int index, std::function<void(ImageDetailInfoRef)> done = {});
    // A full preview (refreshWatermark false) or a layout-only refresh. Only
    // the newest full preview request stores its image; a frame shown before
    // and unchanged since comes back at once.
    void createTemplateImageWithSelectItem(bool refreshWatermark = true, std::function<void()> done = {});
    // Gives the current photo's standard text items the edited texts, then
    // asks for a layout-only refresh.
    static void resetWatermarkData(PhotoService &service);

    // --- import ---
    // Adds the given files to the photo list and starts reading their
    // metadata and thumbnails in the background. A file the list already
    // holds (by its path or as the same file) is not added again: that photo
    // keeps its edits. No photo is current until the first photo added is
    // ready; then it is selected.
    void loadSelectedFiles(const QStringList &paths);
    // Empties the photo list: no photo selected, no preview, no history; an
    // import under way is dropped. An export under way goes on with its photos.
    void clearList();
    // Whether a photo of the list has edits (steps to undo or redo) that
    // clearing the list would lose.
    bool hasEditedPhotos() const;
    // The photos of the import that ended last (or is under way).
    const QList<ImageDetailInfoRef> &lastImport() const { return _import.photos(); }
    // An import has photos not yet read.
    bool isLoading() const { return _import.isRunning(); }

    // --- the photographer's gear ---
    // The names the photographer's gear gives cameras and lenses (null: no
    // gear). Photos imported from now on are named with it, and so are the
    // photos of the list, those still being read among them, except the
    // texts the user edited: the frames follow the gear just saved.
    void setGear(std::shared_ptr<const MyGear> gear);
    std::shared_ptr<const MyGear> gear() const { return _import.reading().gear; }

    // --- how the focal length and the shooting date are shown ---
    // The forms the photographer chose, and the interface language a written
    // month is made in. Photos imported from now on are read with them; the
    // photos of the list take them too (those still being read as they
    // arrive), except the texts the user typed. Not an edit: no undo step.
    void setMetadataDisplay(const MetadataDisplay &display);
    const MetadataDisplay &metadataDisplay() const { return _import.reading().display; }

    // --- export ---
    using ExportFailureHandler = PhotoExport::FailureHandler;
    // Frames every photo of the list into folder (see PhotoExport::exportPhotos).
    // exportEnded is emitted after onComplete, with the files that failed and
    // why, so that whichever panel shows the export then reports it.
    void exportImagesAsync(const QString &folder, const QString &namingScheme, std::function<void()> onComplete,
                           ExportFailureHandler onFailure = {});
    // Photos answered by the export running or last run; -1 before the first
    // export, after resetExportNum and after a new list.
    int exportNum() const { return _export.exportNum(); }
    void resetExportNum();
    bool isExporting() const { return _export.isExporting(); }
    // The output paths of the list's photos (see PhotoExport::exportPaths).
    QStringList exportPaths(const QString &folder, const QString &namingScheme, const QDate &exportDate) const;
    // What exports make of every photo: the metadata its file keeps, whether
    // it is re-encoded, its size and quality (see ExportOptions).
    void setExportOptions(const ExportOptions &options) { _export.setOptions(options); }
    const ExportOptions &exportOptions() const { return _export.options(); }

    // --- edits of the current photo ---
    // Every edit the user makes goes through one of these: each records the
    // undo step, changes the photo and announces the change. Views only read
    // the records. Without a current photo they do nothing.

    // Selects one of the current photo's frame items (none: clears the selection).
    void selectItem(const DrawComponent *item);
    // The style of the selected text item; a colour alone redraws the items
    // without a new layout.
    void setItemStyle(const TextStyle &style, const QString &coalesceKey = {});
    // The scale of the selected text or logo. A logo is resized; one pushed
    // beyond the top or left edge comes back into reach.
    void setItemScale(double scale);
    // A drag of an item starts: the position before it is one undo step.
    void startItemDrag();
    // Puts an item of the current photo at position (its top-left corner on
    // the framed photo), as the user dragged it.
    void moveItem(const DrawComponent *item, QPointF position);
    // One of the frame's texts ("cameraBrand" ... "shootDateTime"), as typed.
    void setFrameText(const QString &key, const QString &text);
    // The logo option chosen for the frame; the brand text follows it.
    void chooseLogo(const QString &value);
    // Adds a custom text of the type (CustomText::kTypeAddress or kTypeCommon);
    // false when the photo has the most it may have.
    bool addCustomText(const QString &type);
    static constexpr int kMaxCustomTexts = 5;
    void setCustomText(qint64 id, const QString &text);
    void deleteCustomText(qint64 id);
    // The texts back to the photo's own, no custom texts, the items laid out anew.
    void revertEdits();
    // The template of the current photo; its items are laid out anew and its
    // custom texts dropped.
    void setTemplate(const QString &templateKey);
    // Whether changing the template would lose custom texts or moved items.
    bool templateChangeLosesEdits() const;
    // The options of the current photo's template (the template itself stays).
    void setTemplateOptions(const TemplateOptions &options);
    // Gives every other photo the current photo's template and options.
    void applyTemplateToAll();
    // Gives every other photo the current photo's look (template, options
    // and the panel's changes), each keeping its own texts: one undo step on
    // each photo it changes.
    void applyLookToAll();
    // Shows the preview with or without its frame (not an edit of the photo).
    void setShowFrame(bool shown);

    // --- undo and redo ---
    // Records the current photo's state before a user edit (see EditHistory).
    void recordEdit(const QString &coalesceKey = {});
    // Puts the current photo back to before its last edit (or forward again)
    // and asks for the preview the change needs. False when there is nothing.
    bool undoEdit();
    bool redoEdit();
    const EditHistory &editHistory() const { return _editHistory; }

    // --- address lookup ---
    // Looks the position of the photo's GPS up and writes the answer into its
    // custom text of that id, wherever the text is shown by then (the panel
    // that asked may be gone). Once per text; nothing without a position.
    void lookUpAddress(const ImageDetailInfoRef &photo, qint64 customTextId);

    // --- shutdown ---
    // Stops accepting work, drops queued tasks, waits up to timeoutMs for
    // running ones, then shuts the image engine down. Later requests are
    // refused (logged). True when every worker had finished in time.
    bool shutdown(int timeoutMs = 5000);
    bool isShutDown() const { return _shutDown; }
    // Whether an import, preview or export worker is running now.
    bool hasRunningWork() const
    {
        return _import.hasRunningWorkers() || _export.hasRunningWorkers() || _renderPool.activeThreadCount() > 0;
    }
    // What shuts the engine down (tests give a stand-in).
    void setEngineShutdown(std::function<void()> shutdownEngine) { _shutdownEngine = std::move(shutdownEngine); }

    // --- interface locale ---
    QList<DropdownOption> getLanguageOptions() const;
    // The stored locale when its language is one the interface speaks, else en.
    AppLocale getLocale() const;
    void setSystemLocale(const AppLocale &newLocale);

signals:
    // After each of the signals below but itemsRestyled: something changed.
    // Screens listen to the signals that name what they show instead.
    void changed();
    // Photos were added to or dropped from the list, or read by the import.
    void listChanged();
    // Another photo (or none) is selected. Its preview follows with previewChanged.
    void selectionChanged();
    // A photo's texts, items or frame settings changed: an edit of the
    // current photo, an undo, a place name that arrived.
    void photoChanged(const ImageDetailInfoRef &photo);
    // Only the look of the current photo's items changed (a colour): their
    // overlays are drawn again, nothing is laid out.
    void itemsRestyled();
    // The selected photo's preview (or the reason it has none) changed, or
    // the frame was shown or hidden.
    void previewChanged();
    // The interface language changed.
    void localeChanged();
    // The export's count of photos answered changed (see exportNum).
    void exportProgressChanged(int exportNum, int total);
    // An import has answered for every photo.
    void importFinished();
    // What can be undone or redone may have changed.
    void historyChanged();
    // An export has answered for every photo; failedFiles has a line for each
    // photo not written: its file name, ": " and the reason; renamedFiles one
    // for each photo written under a new name beside a file kept (see
    // PhotoExport::ended).
    void exportEnded(const QStringList &failedFiles, const QStringList &renamedFiles);

private:
    bool _requireCurrentItem(const char *operation) const;
    // The current photo's own record of a frame item; null when it has none.
    DrawComponentRef _itemOfCurrentPhoto(const DrawComponent *item) const;
    // Takes the current photo's texts from its show-info list again and lays
    // its standard text items out with them.
    void _relayOutTexts();
    // Runs work (which must not throw) on pool; done gets its result on this
    // object's thread.
    // Announces an edit of the current photo.
    void _announceEdit();
    void _takeImportedPhoto(const ImageDetailInfoRef &photo);
    // Names an imported photo with the gear `now` in place of `before`;
    // true when its texts changed.
    bool _regear(const ImageDetailInfoRef &photo, const MyGear *before, const MyGear *now);
    void _takePlace(qint64 customTextId, const QString &place);
    bool _stepHistory(bool forward);

    const Logger _logger{QStringLiteral("PhotoService")};
    QList<ImageDetailInfoRef> _imageList;
    ImageDetailInfoRef _currentItem;
    AppLocale _locale;
    int _selectFileIndex = -1;
    bool _isShowTemplate = true;
    EditHistory _editHistory;
    std::function<void()> _shutdownEngine;
    PhotoImport _import;
    PhotoExport _export;
    PlaceLookup _places;
    QThreadPool _renderPool; // previews
    std::unique_ptr<PhotoPreview> _preview = std::make_unique<PhotoPreview>(_renderPool);
    ImageDetailInfoRef _importFirst; // selected when it has been read
    // Photos being read when the gear changed, with the gear they are read with.
    QHash<const ImageDetailInfo *, std::shared_ptr<const MyGear>> _gearOfPhotosInFlight;
    bool _shutDown = false;
};
