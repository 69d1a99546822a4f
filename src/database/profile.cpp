/*
 * Serves the reading settings from one record held in memory and writes that record to the
 * database after a change. Most getters go through valueOf, which supplies a fallback for an unset
 * member; most setters compare first, so that an unchanged value costs no write. Settings without
 * a member of their own live in a JSON object, which customConfig decodes from the record's text
 * and saveProfile encodes back. The record must be loaded before the first use, because the
 * constructor already reads it.
 */
#include "database/profile.h"

#include "database/app_data_unique_mange.h"
#include "database/store_error.h"
#include "model/field_json.h"

#include <cmath>

// If the constructor throws because the record is not loaded, _profile stays unset and the next
// call tries again.
Profile& Profile::instance() {
    if (!_profile) _profile = new Profile();  // lives until the process ends
    return *_profile;
}

// The JSON object starts empty and is filled by customConfig when needed. The current font family
// starts from the stored one; setNovelFontFamily keeps the two in step.
Profile::Profile() : _customConfig(std::make_unique<Json>(Json::object())) {
    _currentFontFamily = record().novelFontFamily.value_or(QString());
}

// Destroying the unique_ptr needs the complete Json type, which is known here.
Profile::~Profile() = default;

// Looks the record up at each call instead of keeping a pointer, so a replaced record is picked up
// at once. The reference is to the live record: getters see a change made through it before it is
// saved.
AppDataUnique& Profile::record() const {
    auto& current = AppDataUniqueMange::appDataUnique();
    if (!current) throw Store::StoreError("设置记录尚未载入");
    return *current;
}

// Decodes again only when the record's text differs from the text last decoded or saved. Callers
// may change the returned object in place, but must save before anything else replaces that text,
// or the next call decodes the new text over their change.
Json& Profile::customConfig() const {
    const QString text = record().novelCustomConfig.value_or(QString());
    if (_customConfigSource != text) {
        Json decoded = Json::object();
        // Text that does not parse, or parses to something other than an object, such as [1,2],
        // gives an empty object, so callers can look up keys without checking the type.
        try {
            Json parsed = JsonText::parse(text);
            if (parsed.is_object()) decoded = std::move(parsed);
        } catch (const JsonText::ParseError&) {
        }
        *_customConfig = std::move(decoded);
        // Remembered after a failed decode too, so that the same unreadable text is not parsed at
        // each read.
        _customConfigSource = text;
    }
    return *_customConfig;
}

// The JSON settings are put back into the record first, because the record is what gets written.
Task<> Profile::saveProfile(bool notify) {
    AppDataUnique& current = record();
    const QString text = JsonText::dumpQ(customConfig());
    current.novelCustomConfig = text;
    // The object already matches this text; without this line the next customConfig() would decode
    // it again.
    _customConfigSource = text;
    co_await whileAlive(this, AppDataUniqueMange::update(current));
    // Comes after the write, so a write that throws sends no signal.
    if (notify) Q_EMIT changed();
}

// Nobody waits for the write; a failure is reported, and the change stays in memory.
void Profile::save(bool notify) { launch(saveProfile(notify)); }

// Clamps first and compares afterwards, so pushing a slider past its end writes once at most. With
// limits 15 and 40, a value of 50 becomes 40, and a second 50 changes nothing.
void Profile::setFloatValue(Real AppDataUnique::* member, double value, double lower, double upper) {
    if (value > upper) value = upper;
    if (value < lower) value = lower;
    Real& current = record().*member;
    // Differences up to 0.01 count as no change: 18.005 over a stored 18 is dropped. An unset
    // member is written whatever the value, even one equal to its fallback.
    if (current && std::abs(value - *current) <= 0.01) return;
    current = value;
    save(true);
}

// The lower limit is 0 for each setting stored this way. With an upper limit of 4, a value of 7 is
// stored as 4 and -3 as 0.
void Profile::setIntValue(Int AppDataUnique::* member, std::int64_t value, std::int64_t upper) {
    value = std::max<std::int64_t>(std::min(value, upper), 0);
    Int& current = record().*member;
    if (current == value) return;
    current = value;
    save(true);
}

// Compares exactly and applies no limits. An unset member equals no value, so the first set is
// written even for false, 0 or an empty string. `notify` decides whether changed() follows the
// write.
template <class V>
void Profile::setCompared(std::optional<V> AppDataUnique::* member, V value, bool notify) {
    auto& current = record().*member;
    if (current == value) return;
    current = std::move(value);
    save(notify);
}

// Takes the stored value, then the member's fallback, then the type's own zero, false or empty
// value. The record is left as it is, so a setting that was only read stays unset.
template <class V>
V Profile::valueOf(std::optional<V> AppDataUnique::* member) const {
    const auto& value = record().*member;
    return value ? *value : fallbackOf(member).value_or(V{});
}

// ---- layout ----

double Profile::novelFontSize() const { return valueOf(&AppDataUnique::novelFontSize); }
void Profile::setNovelFontSize(double value) { setFloatValue(&AppDataUnique::novelFontSize, value, 15, 40); }
double Profile::novelFontSpacing() const { return valueOf(&AppDataUnique::novelFontSpacing); }
void Profile::setNovelFontSpacing(double value) { setFloatValue(&AppDataUnique::novelFontSpacing, value, 0, 20); }
double Profile::novelHeight() const { return valueOf(&AppDataUnique::novelHeight); }
void Profile::setNovelHeight(double value) { setFloatValue(&AppDataUnique::novelHeight, value, 1, 3); }
double Profile::novelTopPadding() const { return valueOf(&AppDataUnique::novelTopPadding); }
void Profile::setNovelTopPadding(double value) { setFloatValue(&AppDataUnique::novelTopPadding, value, 5, 80); }
double Profile::novelBottomPadding() const { return valueOf(&AppDataUnique::novelBottomPadding); }
void Profile::setNovelBottomPadding(double value) { setFloatValue(&AppDataUnique::novelBottomPadding, value, 5, 80); }
double Profile::novelLeftPadding() const { return valueOf(&AppDataUnique::novelLeftPadding); }
void Profile::setNovelLeftPadding(double value) { setFloatValue(&AppDataUnique::novelLeftPadding, value, 5, 80); }
double Profile::novelParagraphPadding() const { return valueOf(&AppDataUnique::novelParagraphPadding); }
void Profile::setNovelParagraphPadding(double value) {
    setFloatValue(&AppDataUnique::novelParagraphPadding, value, 0, 50);
}
double Profile::novelTitleInterval() const { return valueOf(&AppDataUnique::novelTitleInterval); }
void Profile::setNovelTitleInterval(double value) { setFloatValue(&AppDataUnique::novelTitleInterval, value, 5, 200); }
double Profile::navelFooterHeight() const { return valueOf(&AppDataUnique::novelFooterHeight); }
void Profile::setNavelFooterHeight(double value) { setFloatValue(&AppDataUnique::novelFooterHeight, value, 12, 100); }
double Profile::novelTitleFontSize() const { return valueOf(&AppDataUnique::novelTitleFontSize); }
void Profile::setNovelTitleFontSize(double value) { setFloatValue(&AppDataUnique::novelTitleFontSize, value, 15, 50); }
double Profile::novelTitleTop() const { return valueOf(&AppDataUnique::novelTitleTop); }
void Profile::setNovelTitleTop(double value) { setFloatValue(&AppDataUnique::novelTitleTop, value, 0, 200); }

std::int64_t Profile::novelFooterDivider() const { return valueOf(&AppDataUnique::novelFooterDivider); }
// The upper limit of 1 makes this an on/off number: 5 is stored as 1.
void Profile::setNavelFooterDivider(std::int64_t value) { setIntValue(&AppDataUnique::novelFooterDivider, value, 1); }
std::int64_t Profile::novelTitleCenter() const { return valueOf(&AppDataUnique::novelTitleCenter); }
void Profile::setNavelTitleCenter(std::int64_t value) { setIntValue(&AppDataUnique::novelTitleCenter, value, 1); }
std::int64_t Profile::novelIndentation() const { return valueOf(&AppDataUnique::novelIndentation); }
void Profile::setNovelIndentation(std::int64_t value) { setIntValue(&AppDataUnique::novelIndentation, value, 4); }

// ---- compared, notifying ----

std::int64_t Profile::novelPageSwitch() const { return valueOf(&AppDataUnique::novelPageSwitch); }
void Profile::setNovelPageSwitch(std::int64_t value) { setCompared(&AppDataUnique::novelPageSwitch, value, true); }
std::int64_t Profile::novelConvTextType() const { return valueOf(&AppDataUnique::novelConvTextType); }
void Profile::setNovelConvTextType(std::int64_t value) { setCompared(&AppDataUnique::novelConvTextType, value, true); }
std::int64_t Profile::novelBackgroundColor() const { return valueOf(&AppDataUnique::novelBackgroundColor); }
void Profile::setNovelBackgroundColor(std::int64_t argb) {
    setCompared(&AppDataUnique::novelBackgroundColor, argb, true);
}
std::int64_t Profile::novelFontColor() const { return valueOf(&AppDataUnique::novelFontColor); }
void Profile::setNovelFontColor(std::int64_t argb) { setCompared(&AppDataUnique::novelFontColor, argb, true); }
bool Profile::novelFontBold() const { return valueOf(&AppDataUnique::novelFontBold); }
void Profile::setNovelFontBold(bool value) { setCompared(&AppDataUnique::novelFontBold, value, true); }
bool Profile::novelKeepOn() const { return valueOf(&AppDataUnique::novelKeepOn); }
void Profile::setNovelKeepOn(bool value) { setCompared(&AppDataUnique::novelKeepOn, value, true); }
bool Profile::novelShowSystemInfo() const { return valueOf(&AppDataUnique::novelShowSystemInfo); }
void Profile::setNovelShowSystemInfo(bool value) { setCompared(&AppDataUnique::novelShowSystemInfo, value, true); }
QString Profile::novelBackgroundImg() const { return valueOf(&AppDataUnique::novelBackgroundImg); }
void Profile::setNovelBackgroundImg(QString value) {
    setCompared(&AppDataUnique::novelBackgroundImg, std::move(value), true);
}
QString Profile::novelFontFamily() const { return valueOf(&AppDataUnique::novelFontFamily); }
void Profile::setNovelFontFamily(QString family) {
    // Tested here as well as in setCompared, so that an unchanged family also leaves
    // _currentFontFamily alone.
    if (record().novelFontFamily == family) return;
    // Copied before the next line moves `family` away.
    _currentFontFamily = family;
    setCompared(&AppDataUnique::novelFontFamily, std::move(family), true);
}

AreaTap Profile::novelAreaTap() const { return valueOf(&AppDataUnique::novelAreaTap); }
// Makes no comparison: each call saves and notifies, even with the same grid.
void Profile::setNovelAreaTap(AreaTap grid) {
    record().novelAreaTap = grid;
    save(true);
}

// Returns a reference to avoid copying the list; it points into the record, so it must not be kept
// across a change of the themes. The static empty list gives the reference something to point to
// when none are stored.
const std::vector<NovelTheme>& Profile::novelThemes() const {
    static const std::vector<NovelTheme> none;
    const auto& themes = record().novelThemes;
    return themes ? *themes : none;
}

// ---- compared, quiet ----

bool Profile::novelLongCopyMode() const { return valueOf(&AppDataUnique::novelLongCopyMode); }
// The setters from here to setShowMangaInfo save without changed(), so whoever displays these
// values must read them again.
void Profile::setNovelLongCopyMode(bool value) { setCompared(&AppDataUnique::novelLongCopyMode, value, false); }
// Hands out the optional itself, so the caller can tell a voice never chosen from an empty name.
Text Profile::novelVoices() const { return record().novelVoices; }
void Profile::setNovelVoices(QString value) { setCompared(&AppDataUnique::novelVoices, std::move(value), false); }
// Has its own fallback of 0.5 and does not consult fallbackOf.
double Profile::novelTTSRate() const { return record().novelTTSRate.value_or(0.5); }
void Profile::setNovelTTSRate(double value) { setCompared(&AppDataUnique::novelTTSRate, value, false); }
std::int64_t Profile::mangaDirection() const { return valueOf(&AppDataUnique::mangaDirection); }
void Profile::setMangaDirection(std::int64_t value) { setCompared(&AppDataUnique::mangaDirection, value, false); }
bool Profile::mangaKeepOn() const { return valueOf(&AppDataUnique::mangaKeepOn); }
void Profile::setMangaKeepOn(bool value) { setCompared(&AppDataUnique::mangaKeepOn, value, false); }
bool Profile::mangaLandscape() const { return valueOf(&AppDataUnique::mangaLandscape); }
void Profile::setMangaLandscape(bool value) { setCompared(&AppDataUnique::mangaLandscape, value, false); }
bool Profile::showMangaInfo() const { return valueOf(&AppDataUnique::showMangaInfo); }
void Profile::setShowMangaInfo(bool value) { setCompared(&AppDataUnique::showMangaInfo, value, false); }

// ---- further settings ----

template <class T>
std::optional<T> Profile::getValue(const QString& key, std::optional<T> fallback) const {
    const Json& config = customConfig();
    const auto found = config.find(toStd(key));
    if (found == config.end()) return fallback;
    T value{};
    // A stored value that cannot be read as T is treated like a missing key.
    if (!FieldJson::readValue(*found, value, FieldJson::Mode::Lenient, {})) return fallback;
    return value;
}

// Changes the cached object in place and leaves it to saveProfile to bring the text up to date.
// The comparison is between JSON values, so an equal one causes neither a write nor a signal.
template <class T>
void Profile::setValue(const QString& key, T value, bool notify) {
    Json& config = customConfig();
    Json next = FieldJson::valueToJson(value);
    const auto found = config.find(toStd(key));
    if (found != config.end() && *found == next) return;
    config[toStd(key)] = std::move(next);
    save(notify);
}

// The template bodies are visible only in this source file, so code elsewhere can use just the
// types instantiated here. Another type needs its own pair of lines, or linking fails.
template std::optional<std::int64_t> Profile::getValue(const QString&, std::optional<std::int64_t>) const;
template std::optional<double> Profile::getValue(const QString&, std::optional<double>) const;
template std::optional<QString> Profile::getValue(const QString&, std::optional<QString>) const;
template std::optional<bool> Profile::getValue(const QString&, std::optional<bool>) const;
template void Profile::setValue(const QString&, std::int64_t, bool);
template void Profile::setValue(const QString&, double, bool);
template void Profile::setValue(const QString&, QString, bool);
template void Profile::setValue(const QString&, bool, bool);

std::int64_t Profile::getNovelBackgroundFit() const {
    // Dereferencing is sound because the fallback of 0 is returned for a missing or unreadable
    // value, so the optional is never empty.
    return *getValue<std::int64_t>(QStringLiteral("novel_bgImg_fit"), 0);
}

// Sets the record's members directly instead of calling the single setters, so that colours, image
// and fit go out in one write with one signal, and listeners do not see a half-changed theme.
void Profile::setNovelColor(std::uint32_t backgroundArgb, std::uint32_t textArgb, QString image, std::int64_t fit) {
    AppDataUnique& current = record();
    bool colourChanged = false;
    // The colour is widened from unsigned 32 bits and so stays positive: 0xFF000000 is stored as
    // 4278190080.
    if (current.novelBackgroundColor != std::int64_t(backgroundArgb)) {
        current.novelBackgroundColor = backgroundArgb;
        colourChanged = true;
    }
    if (current.novelFontColor != std::int64_t(textArgb)) {
        current.novelFontColor = textArgb;
        colourChanged = true;
    }
    // colourChanged keeps a new colour from being dropped when the image stays the same.
    if (current.novelBackgroundImg != image)
        current.novelBackgroundImg = std::move(image);
    else if (!colourChanged)
        return;
    // Goes into the cached JSON object and must precede save, which encodes that object.
    customConfig()["novel_bgImg_fit"] = fit;
    save(true);
}
