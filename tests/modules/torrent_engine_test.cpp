// The torrent session behind the streaming server: of a torrent it fetches only the files being played, and a
// torrent that nobody reads any more pauses until the next read.
#include "torrent_engine.h"
#include "support/network_namespace.h"
#include "support/scratch.h"
#include "support/torrent_seeder.h"
#include "support/wait_until.h"

#include <gtest/gtest.h>

// Downloads one of two equally large files from a local seeder and reads libtorrent's own counters
// and flags to see what the engine asked for. The magnet is first resolved to its metadata, the
// file is looked up by the info hash in the answer, and a hold marks it as being read while its
// pieces come in. Dropping the hold lets the torrent pause after a while, and taking a new one
// must resume it at once.
TEST(TorrentEngine, FetchesOnlyTheFileBeingReadAndPausesOnceNobodyReads) {
    KORVI_IN_NETWORK_NAMESPACE(QString());
    ScratchFolders scratch;
    const TorrentSeeder seeder(scratch.root() + QStringLiteral("/seed"), QStringLiteral("pack"),
                               {{QStringLiteral("one.mp4"), 640'000}, {QStringLiteral("two.mp4"), 640'000}});
    BtServer::TorrentEngine engine((scratch.root() + QStringLiteral("/data")).toStdString(),
                                   std::chrono::milliseconds(300));
    const auto answer = engine.addMagnet(seeder.magnet(QStringLiteral("pack")).toStdString(), std::chrono::seconds(60));
    const auto file = engine.findFile(answer["infoHash"], "one.mp4");
    ASSERT_TRUE(file);
    EXPECT_EQ(file->handle.status().total_wanted, 0) << "a parsed magnet fetches nothing but its metadata";

    auto hold = engine.hold(*file);
    // The last byte sits at offset + size - 1. Without the -1, a file that ends exactly on a piece
    // boundary would ask for one piece too many.
    const int last = int((file->offset + file->size - 1) / file->pieceLength);
    for (int piece = int(file->offset / file->pieceLength); piece <= last; ++piece)
        ASSERT_TRUE(engine.readPiece(*file, piece, [] { return true; }, std::chrono::seconds(60))) << piece;
    const std::int64_t wanted = file->handle.status().total_wanted;
    EXPECT_GE(wanted, file->size);
    // Pieces are fetched whole. With two files in the torrent, the one being read shares at most
    // one piece with its neighbour, so up to one piece length may come on top.
    EXPECT_LE(wanted, file->size + file->pieceLength) << "the other file is fetched too";
    EXPECT_FALSE(file->handle.flags() & lt::torrent_flags::paused);

    hold.reset();
    EXPECT_TRUE(waitUntil([&] { return bool(file->handle.flags() & lt::torrent_flags::paused); }, 10000))
        << "a torrent nobody reads goes on";
    hold = engine.hold(*file);
    EXPECT_FALSE(file->handle.flags() & lt::torrent_flags::paused) << "the next read resumes it";
    engine.stop();
}
