#pragma once
// PhotoService: the application's one shared state. It owns the imported
// photos, the selection, the preview of the selected photo, the interface
// locale and the export progress, and offers the editing operations on the
// selected photo. Screens listen to `changed` and rebuild from it.

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>

#include <optional>

#include "l10n.h"
#include "model/common_entity.h"
#include "model/image_detail_info.h"
#include "utils/app_logging.h"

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
    std::optional<QByteArray> templateImageBytes;
    bool isShowTemplate = true;

    // Calls every listener of `changed`, synchronously, in connection order.
    void notifyListeners();

    // --- queries ---
    // The photo at selectFileIndex; null when none is selected.
    ImageDetailInfoRef getSelectItem() const;
    // The selected photo's own show-info list (not a copy); a new empty list
    // when nothing is selected.
    ShowInfoListRef getSelectItemBasicData() const;
    ImageDetailInfoRef getItem(qsizetype index) const;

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
    void setTemplateForAllImages(const QString &templateKey, bool showTemplateTextAndLogo,
                                 bool gaussOptionIsDisplayLensParameters = true,
                                 bool gaussOptionIsShootDateTime = false);

    // --- interface locale ---
    QList<DropdownOption> getLanguageOptions() const;
    // The stored locale when its language is one the interface speaks, else en.
    AppLocale getLocale() const;
    void setSystemLocale(const AppLocale &newLocale);

signals:
    void changed();

private:
    bool _requireCurrentItem(const char *operation) const;
};
