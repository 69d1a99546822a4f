// The streaming module through its C interface and its loopback HTTP side: what it serves and whom it refuses.
#include "bt_server_interface.h"
#include "platform/modules.h"
#include "support/network_namespace.h"
#include "support/scratch.h"
#include "support/torrent_seeder.h"

#include <gtest/gtest.h>
#include <httplib.h>
#include <nlohmann/json.hpp>

#include <QLibrary>
#include <QUrl>

namespace {

// Loads the streaming module at run time and finds its two C entry points by name, so the test
// goes through the binary interface a host program would use. If loading fails, both pointers stay
// null and the test's first assertion stops with the library's error text. After that the order
// matters: trackers are tried before the start, the module is started once, and the port it
// returns carries the rest over HTTP. A torrent is added from a magnet, one file is read in part
// and whole, and then come the requests that must be refused.
struct Module {
    QLibrary library{Modules::path(QString::fromLatin1(BtServer::moduleFileName))};
    BtServer::StartFunction start = nullptr;
    BtServer::AddTrackersFunction addTrackers = nullptr;
    Module() {
        if (!library.load()) return;
        // resolve() gives null for a symbol it cannot find, so a library that loads but lacks an
        // export fails the same null check in the test.
        start = reinterpret_cast<BtServer::StartFunction>(library.resolve(BtServer::startName));
        addTrackers = reinterpret_cast<BtServer::AddTrackersFunction>(library.resolve(BtServer::addTrackersName));
    }
};

// toPercentEncoding also encodes the slash: "video/clip one.mp4" becomes "video%2Fclip%20one.mp4",
// so the whole path inside the torrent travels as one segment of the address.
std::string encoded(const QString& name) { return QUrl::toPercentEncoding(name).toStdString(); }

}  // namespace

TEST(BtServerModule, ServesTheWholePathOfAFileByRangeAndRefusesForeignPages) {
    KORVI_IN_NETWORK_NAMESPACE(QString());
    ScratchFolders scratch;
    const TorrentSeeder seeder(
        scratch.root() + QStringLiteral("/seed"), QStringLiteral("pack"),
        {{QStringLiteral("video/clip one.mp4"), 1'500'000}, {QStringLiteral("read me.txt"), 700}});
    Module module;
    ASSERT_TRUE(module.start && module.addTrackers) << module.library.errorString().toStdString();
    char error[256] = {};
    // This has to run before start(), because it expects -1 from an empty list merely for coming
    // too early.
    EXPECT_EQ(module.addTrackers("[]", error, sizeof error), -1) << "no trackers before a start";
    const int port = module.start((scratch.root() + QStringLiteral("/data")).toUtf8().constData(), error, sizeof error);
    ASSERT_GT(port, 0) << error;
    // The folder differs from the first call's, yet the answer must be the port already in use and
    // not a second server.
    EXPECT_EQ(module.start("/elsewhere", error, sizeof error), port) << "started once";
    // Valid JSON, but an object where a list of addresses is wanted.
    EXPECT_EQ(module.addTrackers("{\"a\":1}", error, sizeof error), -1);
    EXPECT_EQ(module.addTrackers("[\"udp://tracker.invalid:80\"]", error, sizeof error), 0) << error;

    httplib::Client client("127.0.0.1", port);
    // A magnet holds no file list, so the reply to /magnet has to wait until the metadata has come
    // from the seeder.
    client.set_read_timeout(60, 0);
    const auto added = client.Post("/magnet", seeder.magnet(QStringLiteral("pack")).toStdString(), "text/plain");
    ASSERT_TRUE(added);
    ASSERT_EQ(added->status, 200) << added->body;
    const auto answer = nlohmann::json::parse(added->body);
    EXPECT_EQ(answer["infoHash"], seeder.infoHash().toStdString());
    // The length covers both files: 1,500,000 + 700 bytes.
    EXPECT_EQ(answer["length"], 1'500'700);
    const auto files = answer["detail"]["Files"];
    ASSERT_EQ(files.size(), 2u);
    // Keyed by path, so the comparison does not depend on the order in which the module lists the
    // files.
    std::map<std::string, std::int64_t> sizes;
    for (const auto& file : files) {
        std::string path;
        // Path is a list of components: "video" and "clip one.mp4" join to "video/clip one.mp4",
        // and the first part takes no slash before it.
        for (const auto& part : file["Path"]) path += (path.empty() ? "" : "/") + part.get<std::string>();
        sizes[path] = file["Length"];
    }
    EXPECT_EQ(sizes, (std::map<std::string, std::int64_t>{{"read me.txt", 700}, {"video/clip one.mp4", 1'500'000}}));

    const std::string clip =
        "/getData/" + seeder.infoHash().toStdString() + "/" + encoded(QStringLiteral("video/clip one.mp4"));
    const QByteArray& bytes = seeder.bytes(QStringLiteral("video/clip one.mp4"));
    // A seek far into the file before the rest has come: the wanted pieces are fetched first.
    const auto sought = client.Get(clip, {{"Range", "bytes=1200000-1200999"}});
    ASSERT_TRUE(sought);
    EXPECT_EQ(sought->status, 206);
    // Both ends of a byte range are inclusive, so 1200000-1200999 is 1000 bytes, and the number
    // after the slash is the size of the whole file.
    EXPECT_EQ(sought->get_header_value("Content-Range"), "bytes 1200000-1200999/1500000");
    EXPECT_EQ(QByteArray::fromStdString(sought->body), bytes.mid(1'200'000, 1000));
    const auto whole = client.Get(clip);
    ASSERT_TRUE(whole);
    EXPECT_EQ(whole->status, 200);
    EXPECT_TRUE(QByteArray::fromStdString(whole->body) == bytes);

    // A name is looked up in the torrent's list, never walked as a path.
    for (const char* name : {"clip one.mp4", "../pack/read me.txt", "video%2F..%2Fread me.txt"}) {
        // The first name lacks its folder. The other two would both arrive at "read me.txt" if the
        // server resolved "..", one with plain slashes and one with slashes written as %2F.
        const auto missing = client.Get("/getData/" + seeder.infoHash().toStdString() + "/" + name);
        ASSERT_TRUE(missing);
        EXPECT_EQ(missing->status, 404) << name;
    }
    // A web page may neither add torrents nor read files; nor may a name rebound to the loopback address.
    const struct {
        // Browsers send the Origin "null" for pages without a usable origin, such as sandboxed
        // frames, so it must be refused like a foreign site. The module's own origin, with the
        // right port, is let through.
        httplib::Headers headers;
        int status;
    } cases[] = {{{{"Origin", "http://example.com"}}, 403},
                 {{{"Origin", "null"}}, 403},
                 {{{"Host", "evil.example:" + std::to_string(port)}}, 403},
                 {{{"Origin", "http://127.0.0.1:" + std::to_string(port)}}, 200}};
    // Both routes are tried with the same headers, so a check present on only one of them fails
    // here. The read sends no Range, which is why the accepted row expects 200 and not 206.
    for (const auto& [headers, status] : cases) {
        const auto posted =
            client.Post("/magnet", headers, seeder.magnet(QStringLiteral("pack")).toStdString(), "text/plain");
        ASSERT_TRUE(posted);
        EXPECT_EQ(posted->status, status) << headers.begin()->second;
        const auto read = client.Get(clip, headers);
        ASSERT_TRUE(read);
        EXPECT_EQ(read->status, status) << headers.begin()->second;
    }
    // Without an info hash the text names no torrent, so it must be answered as a bad request.
    const auto bad = client.Post("/magnet", "magnet:?nothing", "text/plain");
    ASSERT_TRUE(bad);
    EXPECT_EQ(bad->status, 400);
}
