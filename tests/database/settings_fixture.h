// A scratch database holding the settings collection, as the bootstrap leaves it.
#pragma once
#include "database/app_data_unique_mange.h"
#include "database/data_base.h"
#include "support/run_task.h"
#include "support/scratch.h"

#include <gtest/gtest.h>

class SettingsStore : public ::testing::Test {
protected:
    ScratchFolders folders;

    SettingsStore() { open(); }
    ~SettingsStore() override {
        if (DataBaseUtils::db()) settle();
        DataBaseUtils::setDatabase(nullptr);
    }

    static void open() {
        DataBaseUtils::setDatabase(Store::Database::open(Folders::applicationSupport(), QStringLiteral("korviDB"),
                                                         {Store::Database::registrar<AppDataUnique>()}));
    }
    static Store::Collection<AppDataUnique>& settings() { return AppDataUniqueMange::collection(); }
    static AppDataUnique stored() { return settings().get(AppDataUnique::fixedRecordId).value(); }

    // Stores the record and loads the manager from it, as a start of the application does.
    static void install(AppDataUnique record = AppDataUnique::create()) {
        runTask(settings().put(std::move(record)));
        AppDataUniqueMange::initialization();
    }

    // Returns once every write started so far has committed and announced itself: they run in order.
    static void settle() {
        runTask(DataBaseUtils::require().write([](Store::WriteTransaction&) {}));
    }
};
