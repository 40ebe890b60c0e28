#pragma once
// PhotoService: the application's one shared state. It owns the imported
// photos, the selection, the preview of the selected photo, the interface
// locale and the export progress, and offers the editing operations on the
// selected photo. Screens listen to `changed` and rebuild from it.

#include <QByteArray>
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
#include "service/frame_render.h"
#include "service/photo_preview.h"
#include "utils/app_logging.h"
#include "utils/image_utils.h"

// An integer that tells its listeners when it changes.
class IntNotifier : public QObject {
    Q_OBJECT
public:
    int value() const { return _value; }
    void setValue(int value);

signals:
    void valueChanged(int value);

private:
    int _value = 0;
};

class PhotoService : public QObject {
    Q_OBJECT
public:
    explicit PhotoService(QObject *parent = nullptr);

    const Logger logger{QStringLiteral("PhotoService")};
    // The photo editor's image area rebuilds when this changes.
    IntNotifier refreshNotifier;
    QList<ImageDetailInfoRef> imageList;
    // The photo last selected; every editing operation acts on it.
    ImageDetailInfoRef currentItem;
    AppLocale locale;
    int exportNum = -1; // -1: no export since start-up or the last reset
    int selectFileIndex = -1;
    bool isLoading = false;
    bool isShowTemplate = true;
    // The selected photo's preview: its encoded picture, the picture decoded
    // at the view's size, or why there is none.
    PhotoPreview &preview() { return *_preview; }
    const PhotoPreview &preview() const { return *_preview; }

    // Calls every listener of `changed`, synchronously, in connection order.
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
    std::shared_ptr<const ImageDetailInfo> currentPhoto() const { return currentItem; }
    std::shared_ptr<const ImageDetailInfo> selectedPhoto() const { return getSelectItem(); }
    std::shared_ptr<const ImageDetailInfo> photoAt(qsizetype index) const { return getItem(index); }
    // The frame item selected on the current photo; null when none is.
    DrawComponentRef selectedItem() const
    {
        return currentItem ? currentItem->templateSettingInfo.getDrawComponent() : nullptr;
    }

    // --- selection ---
    void resetSelectFileIndex() { selectFileIndex = -1; }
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
    // Replaces the photo list with the given files and starts making their
    // thumbnails and metadata in the background. No photo is current until
    // one of the new list is selected.
    void loadSelectedFiles(const QStringList &paths);
    void compressImageForThumbnail();
    // Import workers running at once: max(2, processors / 3).
    static int importPoolSize(int processors);
    // The import selects its first photo when it is ready (the desktop does;
    // a batch run has no preview to show).
    bool autoSelectFirstPhoto = true;
    // The import makes thumbnails (the desktop shows them; a batch run does not).
    bool makeThumbnails = true;

    // --- export ---
    using ExportFailureHandler = std::function<void(int number, const QString &fileName, const QString &reason)>;
    // Renders every photo with its items drawn and writes it into folder under
    // the naming scheme, several photos at once. exportNum counts the photos
    // finished; onComplete runs once all are finished (from the event loop,
    // never before this returns; for an empty list too), onFailure once per
    // photo that could not be rendered or written. Files are written whole or
    // not at all.
    // exportEnded is emitted after onComplete, with the names of the files
    // that failed, so that whichever panel shows the export then reports it.
    void exportImagesAsync(const QString &folder, const QString &namingScheme, std::function<void()> onComplete,
                           ExportFailureHandler onFailure = {});
    void resetExportNum();
    // An export has photos not yet answered.
    bool isExporting() const { return _exportsRunning > 0; }
    // The output path of one photo; empty for an unknown scheme. The number
    // goes before the extension: "DSC_0001-1.JPG".
    static QString exportPath(const QString &folder, const QString &namingScheme, const QDate &exportDate,
                              const QString &fileName, int number);
    // The output paths of one export of the listed photos, in order. A path
    // that an earlier photo of the same export takes (two cards' DSC_0001.JPG)
    // or that names a photo of the list (by its path or as the same file)
    // gets "-2", "-3", ... before its extension; letter case does not make
    // names different, as on a memory card's file system. An export never
    // replaces a photo it frames.
    QStringList exportPaths(const QString &folder, const QString &namingScheme, const QDate &exportDate) const;
    // What stops an export from writing path before any pixel is rendered
    // ("cannot write PATH: File name too long"); empty when nothing does.
    static QString exportWriteProblem(const QString &path);
    // The name a photo is exported under, before the naming scheme: its file
    // name, with ".jpg" for a HEIF photo's extension.
    static QString exportFileName(const ImageDetailInfo &photo);
    // What every exported file keeps of its photo's metadata (kept with the
    // other export choices for the length of the session).
    ExportMetadata exportMetadata = ExportMetadata::all;
    // Photos rendered at once by previews and exports.
    // Exports decode and encode every frame at quality 100 instead of keeping
    // the photo's own JPEG data where the frame allows it.
    void setReencode(bool reencode) { _reencode = reencode; }
    bool reencode() const { return _reencode; }
    void setRenderThreads(int count) { _renderPool.setMaxThreadCount(std::max(1, count)); }
    // Caps the import workers below their usual number (a batch run's --jobs).
    void setImportWorkerLimit(int count) { _importWorkerLimit = std::max(1, count); }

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
    // Shows the preview with or without its frame (not an edit of the photo).
    void setShowFrame(bool shown);

    // --- undo and redo ---
    // Records the current photo's state before a user edit (see EditHistory).
    void recordEdit(const QString &coalesceKey = {});
    // Puts the current photo back to before its last edit (or forward again)
    // and asks for the preview the change needs. False when there is nothing.
    bool undoEdit();
    bool redoEdit();
    EditHistory editHistory;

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
    // Whether an import or render worker is running now.
    bool hasRunningWork() const { return _importPool.activeThreadCount() > 0 || _renderPool.activeThreadCount() > 0; }
    // What shuts the engine down; tests replace it.
    std::function<void()> shutdownEngine;

    // --- interface locale ---
    QList<DropdownOption> getLanguageOptions() const;
    // The stored locale when its language is one the interface speaks, else en.
    AppLocale getLocale() const;
    void setSystemLocale(const AppLocale &newLocale);

signals:
    void changed();
    // An import batch has answered for every photo.
    void importFinished();
    // What can be undone or redone may have changed.
    void historyChanged();
    // An export has answered for every photo; failedFiles names those not written.
    void exportEnded(const QStringList &failedFiles);

private:
    bool _requireCurrentItem(const char *operation) const;
    // The current photo's own record of a frame item; null when it has none.
    DrawComponentRef _itemOfCurrentPhoto(const DrawComponent *item) const;
    // Takes the current photo's texts from its show-info list again and lays
    // its standard text items out with them.
    void _relayOutTexts();
    // Runs work (which must not throw) on pool; done gets its result on this
    // object's thread.
    template <typename Work, typename Done> void _runInPool(QThreadPool &pool, Work work, Done done);
    void _takeImportAnswer(int batch, int index, const ThumbnailResult &answer);
    bool _stepHistory(bool forward);
    struct ExportBatch;
    void _dispatchExports(const std::shared_ptr<ExportBatch> &batch);
    void _finishExport(const std::shared_ptr<ExportBatch> &batch, int number, const QString &fileName,
                       const QString &error);

    QThreadPool _importPool;
    QThreadPool _renderPool;
    std::unique_ptr<PhotoPreview> _preview = std::make_unique<PhotoPreview>(_renderPool);
    int _importBatch = 0;
    std::optional<int> _importWorkerLimit;
    bool _reencode = false;
    int _importFinishedCount = 0;
    qint64 _importStartMs = 0;
    bool _shutDown = false;
    int _exportsRunning = 0;
    QList<qint64> _pendingLookups;
};
