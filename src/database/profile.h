// The reading settings of the novel and comic readers, with their bounds, over the shared settings record.
#pragma once
#include "database/app_data_unique.h"
#include "utils/json.h"
#include "utils/task.h"

#include <QObject>
#include <memory>
#include <optional>

// Works on the settings manager's current record, so that neither undoes the
// other's changes. A setter changes the record at once and starts its write
// without waiting; `changed` follows once the write has committed, for the
// settings that notify.
class Profile : public QObject {
    Q_OBJECT
public:
    // The process-wide view. Throws StoreError while no settings record is
    // loaded; the next call tries again.
    static Profile& instance();

    // A view of its own, as a new process makes it; takes the current font
    // family from the stored record. Most code uses instance().
    Profile();
    ~Profile() override;

    // The font family the reader's page views draw with; the empty text is the default font.
    static Text currentFontFamily() { return _currentFontFamily; }
    static void setCurrentFontFamily(Text family) { _currentFontFamily = std::move(family); }

    // Layout, clamped to their bounds; a change of 0.01 or less is none.
    double novelFontSize() const;  // 15 to 40
    void setNovelFontSize(double value);
    double novelFontSpacing() const;  // 0 to 20
    void setNovelFontSpacing(double value);
    double novelHeight() const;  // line height factor, 1 to 3
    void setNovelHeight(double value);
    double novelTopPadding() const;  // 5 to 80
    void setNovelTopPadding(double value);
    double novelBottomPadding() const;  // 5 to 80
    void setNovelBottomPadding(double value);
    double novelLeftPadding() const;  // 5 to 80
    void setNovelLeftPadding(double value);
    double novelParagraphPadding() const;  // 0 to 50
    void setNovelParagraphPadding(double value);
    double novelTitleInterval() const;  // 5 to 200
    void setNovelTitleInterval(double value);
    double navelFooterHeight() const;  // novelFooterHeight, 12 to 100
    void setNavelFooterHeight(double value);
    double novelTitleFontSize() const;  // 15 to 50
    void setNovelTitleFontSize(double value);
    double novelTitleTop() const;  // 0 to 200
    void setNovelTitleTop(double value);

    // Integers, clamped to 0 and their upper bound.
    std::int64_t novelFooterDivider() const;  // 0 or 1
    void setNavelFooterDivider(std::int64_t value);
    std::int64_t novelTitleCenter() const;  // 0 or 1
    void setNavelTitleCenter(std::int64_t value);
    std::int64_t novelIndentation() const;  // 0 to 4
    void setNovelIndentation(std::int64_t value);

    // Stored when they differ from the current value.
    std::int64_t novelPageSwitch() const;
    void setNovelPageSwitch(std::int64_t value);
    std::int64_t novelConvTextType() const;
    void setNovelConvTextType(std::int64_t value);
    std::int64_t novelBackgroundColor() const;  // ARGB
    void setNovelBackgroundColor(std::int64_t argb);
    std::int64_t novelFontColor() const;  // ARGB
    void setNovelFontColor(std::int64_t argb);
    bool novelFontBold() const;
    void setNovelFontBold(bool value);
    bool novelKeepOn() const;
    void setNovelKeepOn(bool value);
    bool novelShowSystemInfo() const;
    void setNovelShowSystemInfo(bool value);
    QString novelBackgroundImg() const;
    void setNovelBackgroundImg(QString value);
    QString novelFontFamily() const;
    void setNovelFontFamily(QString family);  // also becomes the current font family
    AreaTap novelAreaTap() const;
    void setNovelAreaTap(AreaTap grid);  // always stored
    const std::vector<NovelTheme>& novelThemes() const;

    // Stored without notifying.
    bool novelLongCopyMode() const;
    void setNovelLongCopyMode(bool value);
    Text novelVoices() const;  // unset: no voice was saved
    void setNovelVoices(QString value);
    double novelTTSRate() const;  // 0.5 when never set
    void setNovelTTSRate(double value);
    std::int64_t mangaDirection() const;
    void setMangaDirection(std::int64_t value);
    bool mangaKeepOn() const;
    void setMangaKeepOn(bool value);
    bool mangaLandscape() const;
    void setMangaLandscape(bool value);
    bool showMangaInfo() const;
    void setShowMangaInfo(bool value);

    // Further reading settings, kept as a JSON object in novelCustomConfig.
    // getValue gives the fallback when the key is absent or holds another type.
    // T is one of std::int64_t, double, QString, bool.
    template <class T>
    std::optional<T> getValue(const QString& key, std::optional<T> fallback = std::nullopt) const;
    template <class T>
    void setValue(const QString& key, T value, bool notify = true);

    std::int64_t getNovelBackgroundFit() const;  // "novel_bgImg_fit", 0 when absent

    // A theme swatch: stores the colours, and the image with its fit mode, unless nothing but the fit differs.
    void setNovelColor(std::uint32_t backgroundArgb, std::uint32_t textArgb, QString image, std::int64_t fit);

Q_SIGNALS:
    void changed();

private:
    AppDataUnique& record() const;
    Json& customConfig() const;
    Task<> saveProfile(bool notify = true);
    void save(bool notify);
    void setFloatValue(Real AppDataUnique::* member, double value, double lower, double upper);
    void setIntValue(Int AppDataUnique::* member, std::int64_t value, std::int64_t upper);
    template <class V>
    void setCompared(std::optional<V> AppDataUnique::* member, V value, bool notify);
    template <class V>
    V valueOf(std::optional<V> AppDataUnique::* member) const;

    // The decoded novelCustomConfig, and the text it was decoded from or saved as:
    // when the record's text changes elsewhere, the map is decoded again.
    std::unique_ptr<Json> _customConfig;
    mutable std::optional<QString> _customConfigSource;

    static inline Profile* _profile = nullptr;
    static inline Text _currentFontFamily;
};
