// The torrent bridge on the real module: a magnet from a local seeder is parsed and its file streamed and
// sought; a magnet nobody seeds ends in its message.
#include "media/bt_server_api.h"
#include "database/magnet_config_item.h"
#include "media/magnet_files.h"
#include "support/network_namespace.h"
#include "support/run_task.h"
#include "support/scratch.h"
#include "support/toast_spy.h"
#include "support/torrent_seeder.h"

#include <gtest/gtest.h>
#include <qcoro/qcoronetworkreply.h>

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSignalSpy>

namespace {

// A coroutine reads a stream address, whole or by range, so that the bridge's output can be
// compared with the bytes the seeder holds. The test below it is a single long one because the
// bridge is one instance for the process and starts once: the refusal before the start has to be
// checked first, and the rest builds on the running server. Time-outs and trackers reach it
// through the live magnet configuration, which is set again before each step that needs another
// value.
QCoro::Task<QByteArray> fetch(QString address, QByteArray range) {
    QNetworkAccessManager network;
    QNetworkRequest request{QUrl(address)};
    if (!range.isEmpty()) request.setRawHeader("Range", range);
    // Declared after the manager, so the reply is destroyed first; the manager is its parent and
    // would otherwise delete it as well.
    std::unique_ptr<QNetworkReply> reply(co_await network.get(request));
    co_return reply->readAll();
}

}  // namespace

TEST(BTServerApi, ParsesAMagnetOfALocalSeederAndStreamsItsFileByItsWholePath) {
    KORVI_IN_NETWORK_NAMESPACE(QString());
    ScratchFolders scratch;
    // Set before initServer(), and checked after it. The space in the folder name has to come
    // through unchanged.
    qputenv("BTSERVER_DATA", (scratch.root() + QStringLiteral("/bt data")).toUtf8());
    MagnetConfigItem config = MagnetConfigItem::defaultConfig();
    config.timeOut = 1;
    config.trackers = QStringList{QStringLiteral("udp://tracker.invalid:80")};
    MagnetConfigLive::set(config);
    BTServerApi& api = BTServerApi::instance();
    api.setLeastWait(std::chrono::milliseconds(500));

    try {
        runTask(api.addMagnet(QStringLiteral("magnet:?xt=urn:btih:0000000000000000000000000000000000000000")));
        ADD_FAILURE() << "a magnet before the start";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "还未初始化");
    }
    QSignalSpy running(&api, &BTServerApi::runningChanged);
    runTask(api.initServer());
    ASSERT_EQ(running.count(), 1);
    EXPECT_TRUE(running.at(0).at(0).toBool());
    EXPECT_EQ(api.dataFolder(), scratch.root() + QStringLiteral("/bt data"));
    // A second start is accepted, but it must not announce the running state again.
    runTask(api.initServer());
    EXPECT_EQ(running.count(), 1) << "started once per process";

    const TorrentSeeder seeder(scratch.root() + QStringLiteral("/seed"), QStringLiteral("剧集"),
                               {{QStringLiteral("第一季/第1集 #1.mp4"), 900'000}, {QStringLiteral("说明.txt"), 300}});
    // Room for a real transfer. The 60 s given to runTask() is longer, so the bridge's own
    // time-out would speak first.
    config.timeOut = 30;
    MagnetConfigLive::set(config);
    const auto result = runTask(api.addMagnet(seeder.magnet(QStringLiteral("x"))), 60000);
    ASSERT_TRUE(result);
    const auto entries = MagnetFiles::entries(*result);
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].name, QStringLiteral("第一季/第1集 #1.mp4"));
    EXPECT_EQ(entries[0].length, 900'000);
    EXPECT_EQ(entries[1].length, 300);

    // The name holds a slash, a space and a "#". Left unescaped, the "#" would begin the fragment
    // and cut the path short.
    const QString address = MagnetFiles::streamAddress(api.bindPort(), *result->infoHash, entries[0].name);
    const QByteArray& bytes = seeder.bytes(QStringLiteral("第一季/第1集 #1.mp4"));
    // Both ends of a byte range are included, hence the + 1: 45680 bytes.
    EXPECT_EQ(runTask(fetch(address, "bytes=654321-700000"), 60000), bytes.mid(654321, 700000 - 654321 + 1));
    // Compared inside EXPECT_TRUE, so a mismatch does not print 900000 bytes.
    EXPECT_TRUE(runTask(fetch(address, {}), 60000) == bytes);

    // Nobody has this torrent: the wait ends after the configured time-out with its message.
    config.timeOut = 1;
    MagnetConfigLive::set(config);
    try {
        runTask(api.addMagnet(QStringLiteral("magnet:?xt=urn:btih:1111111111111111111111111111111111111111")));
        ADD_FAILURE() << "a magnet without peers";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "请求超时");
    }
    ToastSpy toasts;
    // The blank and the empty entry are dropped, and the tracker configured at the top of the test
    // is gone from the list afterwards.
    api.addTracker({QStringLiteral(" "), QStringLiteral("udp://other.invalid:80"), QString()}, true);
    EXPECT_EQ(MagnetConfigLive::get().trackers, QStringList{QStringLiteral("udp://other.invalid:80")});
    EXPECT_EQ(toasts.messages, QStringList{QStringLiteral("添加tr服务器成功")});
}
