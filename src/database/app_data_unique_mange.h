// The settings manager: the current settings record, the favourite groups, and writes of single settings.
#pragma once
#include "database/app_data_unique.h"
#include "database/database.h"
#include "model/favorite_group.h"
#include "utils/task.h"

#include <optional>

class AppDataUniqueMange {
public:
    AppDataUniqueMange() = delete;

    // The current record, which everyone changes; unset before initialization() and when none was stored.
    static std::optional<AppDataUnique>& appDataUnique() { return _appDataUnique; }
    // Always set once initialization() has run.
    static std::optional<FavoriteGroupModel>& favoriteGroupModel() { return _favoriteGroupModel; }
    static Store::Collection<AppDataUnique>& collection();

    // Loads the stored record and the group model, and sets the live magnet
    // configuration. A failure of the last part shows a toast. Once per start.
    static void initialization();

    // Makes the record current at once and stores it; completes once committed.
    static Task<std::int64_t> update(AppDataUnique record);
    // Makes current a record that a write of a larger transaction has just stored, with its group list.
    static void adopt(AppDataUnique record);

    // Each changes the current record at once and starts its write without
    // waiting; a value equal to the current one changes and stores nothing.
    // Without a current record they throw, except where a value equals the
    // setting's default, which returns quietly.
    static void setMagnetConfig(MagnetConfigItem config);  // always stores
    static void setDiscoverDisplayType(std::int64_t value);
    static void setThemeMode(std::int64_t value);
    static void setHttpConnectTimeOut(std::int64_t seconds);
    static void setHttpTimeOut(std::int64_t seconds);
    static void setHttpProxy(QString proxy);
    static void setAudioRepeatMode(std::int64_t mode);

    // The audio player's repeat mode: 1 (all) when unset or without a record.
    static std::int64_t audioRepeatMode();

    // The group operations change the model and the record's text before they
    // first wait, and complete once the record is stored.
    static Task<> addFavoriteGroup(QString name);
    static Task<> deleteFavoriteGroup(QString name);
    static Task<> selectFavoriteGroup(Text value);

private:
    template <class V>
    static void setCompared(std::optional<V> AppDataUnique::* member, V value, std::optional<V> withoutRecord);
    static AppDataUnique& record();
    static FavoriteGroupModel& groupModel();
    static void storeCurrent();

    static inline std::optional<AppDataUnique> _appDataUnique;
    static inline std::optional<FavoriteGroupModel> _favoriteGroupModel;
};
