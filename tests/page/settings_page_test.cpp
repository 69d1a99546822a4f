/*
 * Runs the settings code against a scratch database and compares three places: the stored record,
 * the live HTTP settings and the theme. Saving returns before its database write is done, so tests
 * call settle() before they read the record with stored(), while the live values can be read at
 * once. Clearing the cache is a task instead, and is awaited to its end. The last test needs no
 * database and looks at how a plain text file is laid out as paragraphs.
 */
#include "database/app_data_unique_mange.h"
#include "database/cache_data_item.h"
#include "database/data_base.h"
#include "http/http_settings.h"
#include "page/settings/about_page.h"
#include "page/settings/proxy_setting.h"
#include "page/settings/settings_controller.h"
#include "platform/folders.h"
#include "support/run_task.h"
#include "support/scratch.h"
#include "support/toast_spy.h"
#include "utils/proxy_text.h"
#include "widget/theme.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QTextBlock>
#include <QTextBrowser>

namespace {

// The scratch folders are declared as a member so that they exist before the constructor's body
// opens the database in them, and go only after the destructor has let the database go.
class SettingsPages : public ::testing::Test {
protected:
    ScratchFolders folders;
    SettingsPages() {
        DataBaseUtils::setDatabase(Store::Database::open(
            Folders::applicationSupport(), QStringLiteral("korviDB"),
            {Store::Database::registrar<AppDataUnique>(), Store::Database::registrar<CacheDataItem>()}));
        // The record is stored before initialization() runs. stored() dereferences what it finds,
        // so it relies on this record as well.
        runTask(AppDataUniqueMange::collection().put(AppDataUnique::create()));
        AppDataUniqueMange::initialization();
    }
    // Writes still queued by the test are finished before their database is taken away.
    ~SettingsPages() override {
        settle();
        DataBaseUtils::setDatabase(nullptr);
    }
    // An empty write that waits its turn: when it is done, so are the writes queued before it.
    static void settle() {
        runTask(DataBaseUtils::require().write([](Store::WriteTransaction&) {}));
    }
    static AppDataUnique stored() { return *AppDataUniqueMange::collection().get(AppDataUnique::fixedRecordId); }
};

}  // namespace

TEST_F(SettingsPages, NetworkSettingsSaveWhatWasTyped) {
    // Numbers are kept as typed, with no lower limit: "0" gives 0 and "-3" gives -3. Text that is
    // no number, such as "abc", gives 15.
    const struct {
        const char* proxy;
        const char* connect;
        const char* request;
        qint64 connectSeconds;
        qint64 requestSeconds;
    } cases[] = {
        {"", "15", "15", 15, 15},
        {"socks5://127.0.0.1:1080", "0", "abc", 0, 15},
        {"127.0.0.1:8080", "-3", "30", -3, 30},
        {"https://proxy.test", "5", "5", 5, 5},
    };
    for (const auto& c : cases) {
        NetworkSettings{QString::fromUtf8(c.proxy), QString::fromUtf8(c.connect), QString::fromUtf8(c.request)}.save();
        settle();
        EXPECT_EQ(stored().httpProxy, QString::fromUtf8(c.proxy));
        EXPECT_EQ(stored().httpConnectTimeOut, c.connectSeconds);
        EXPECT_EQ(stored().httpTimeOut, c.requestSeconds);
        EXPECT_EQ(Http::settings().proxy, QString::fromUtf8(c.proxy));
        EXPECT_EQ(Http::settings().receiveTimeout, std::chrono::seconds(c.requestSeconds));
    }
    // An https proxy is an HTTP proxy on 443 unless the text names a port.
    const auto https = parseProxyText(QStringLiteral("https://proxy.test"));
    // Asserted because the next lines dereference the result.
    ASSERT_TRUE(https);
    EXPECT_EQ(https->kind, ProxyAddress::Kind::Http);
    EXPECT_EQ(https->port, 443);
    EXPECT_EQ(parseProxyText(QStringLiteral("https://proxy.test:8443"))->port, 8443);
}

// The first save uses 20, which is not the default of 15, so finding 20 afterwards means the old
// values were kept and neither reset nor replaced by 5.
TEST_F(SettingsPages, AnUnreadableProxyChangesNothing) {
    NetworkSettings{QStringLiteral("http://127.0.0.1:3128"), QStringLiteral("20"), QStringLiteral("20")}.save();
    settle();
    // The additional parentheses are needed: the preprocessor would otherwise split the macro's
    // argument at the commas inside the braces.
    EXPECT_THROW((NetworkSettings{QStringLiteral("ftp://[broken"), QStringLiteral("5"), QStringLiteral("5")}.save()),
                 std::runtime_error);
    settle();
    EXPECT_EQ(stored().httpProxy, QStringLiteral("http://127.0.0.1:3128"));
    EXPECT_EQ(stored().httpTimeOut, 20);
    EXPECT_EQ(Http::settings().proxy, QStringLiteral("http://127.0.0.1:3128"));
}

// Code 2 is dark and 1 is light. The theme is checked straight after each choice with no settle()
// between, and only the stored value needs the wait.
TEST_F(SettingsPages, NightModeStoresOnceAndSwitchesAtOnce) {
    SettingsController controller;
    controller.chooseThemeMode(2);
    EXPECT_TRUE(Theme::instance().isDark());
    controller.chooseThemeMode(1);
    EXPECT_FALSE(Theme::instance().isDark());
    settle();
    EXPECT_EQ(stored().themeMode, 1);
    EXPECT_EQ(SettingsController::themeModeLabels().value(int(SettingsController::themeModeCode())),
              QStringLiteral("关闭"));
}

// One entry of each kind goes in, and one of the two must be left.
TEST_F(SettingsPages, ClearingTheCacheKeepsLocalBooksAndSaysDoneOnlyAfterItIs) {
    for (const char* site : {"localBook", "site"}) {
        CacheDataItem item;
        item.siteId = QString::fromLatin1(site);
        item.searchUrl = QStringLiteral("/b");
        item.content = QStringLiteral("[\"text\"]");
        runTask(CacheDataItemManage::update(item));
    }
    // The folder has to be made first, since opening a file does not create its directory. The
    // temporary QFile closes at the end of the statement and leaves an empty entry behind.
    const QString http = QDir(Folders::temporary()).filePath(QStringLiteral("httpCache"));
    QDir().mkpath(http);
    QFile(http + QStringLiteral("/entry")).open(QIODevice::WriteOnly);
    ToastSpy toasts;
    SettingsController controller;
    runTask(controller.clearCache());
    // Comparing the whole list also proves that there was exactly one toast.
    EXPECT_EQ(toasts.messages, QStringList{QStringLiteral("清理完成")});
    EXPECT_FALSE(QDir(http).exists());
    EXPECT_EQ(CacheDataItemManage::collection().count(), 1);
}

// Spaces inside the braces make no difference: both forms are filled in.
TEST_F(SettingsPages, AboutTemplatesNameTheirValues) {
    EXPECT_EQ(AboutPage::fillTemplate(QStringLiteral("Version {{ version }} db:{{dbVersion}}")),
              QStringLiteral("Version 1.3.2 db:0"));
}

// A document such as the licence reads as its paragraphs: each stands apart from the next, while the lines of
// a list stay together.
TEST(DocumentPage, ParagraphsStandApart) {
    // The sample has a sentence broken over two lines, which must be joined by a space into one
    // paragraph, and a list whose dashes are not part of the blocks' text.
    const ScratchFolders folders;
    const QString path = folders.file(QStringLiteral("LICENSE"),
                                      "MIT License\n\nCopyright (c) 2026\n\nPermission is hereby granted,\nfree of "
                                      "charge.\n\n- one\n- two\n");
    DocumentPage page(QStringLiteral("开源协议"), path);
    auto* text = page.findChild<QTextBrowser*>();
    ASSERT_TRUE(text);
    // Sorts the blocks by whether they leave space below: paragraphs do, list lines do not.
    QStringList apart, together;
    for (QTextBlock block = text->document()->begin(); block.isValid(); block = block.next())
        (block.blockFormat().bottomMargin() > 0 ? apart : together) << block.text();
    EXPECT_EQ(apart, (QStringList{u"MIT License"_qs, u"Copyright (c) 2026"_qs,
                                  u"Permission is hereby granted, free of charge."_qs}));
    EXPECT_EQ(together, (QStringList{u"one"_qs, u"two"_qs}));
}
