// A second libtorrent session that seeds generated files on loopback, for the magnet tests.
#pragma once
#include "support/wait_until.h"

#include <libtorrent/create_torrent.hpp>
#include <libtorrent/hex.hpp>
#include <libtorrent/session.hpp>
#include <libtorrent/settings_pack.hpp>
#include <libtorrent/torrent_info.hpp>
#include <libtorrent/torrent_status.hpp>

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QString>
#include <map>
#include <memory>

class TorrentSeeder {
public:
    // `files`: paths below the torrent's folder `name`, and their sizes; the bytes are random.
    TorrentSeeder(const QString& root, const QString& name, const std::map<QString, qint64>& files,
                  int pieceLength = 32 * 1024)
        : _session([] {
              lt::settings_pack pack;
              // Port 0 lets the system pick a free port; port() reads the real one back once the
              // session listens.
              pack.set_str(lt::settings_pack::listen_interfaces, "127.0.0.1:0");
              // With DHT, local discovery and port mapping off, the session neither announces
              // itself through them nor asks a router for a port.
              pack.set_bool(lt::settings_pack::enable_dht, false);
              pack.set_bool(lt::settings_pack::enable_lsd, false);
              pack.set_bool(lt::settings_pack::enable_upnp, false);
              pack.set_bool(lt::settings_pack::enable_natpmp, false);
              pack.set_bool(lt::settings_pack::allow_multiple_connections_per_ip, true);
              return lt::session_params(std::move(pack));
          }()) {
        for (const auto& [path, size] : files) {
            const QString full = QDir(root).filePath(name + u'/' + path);
            QDir().mkpath(QFileInfo(full).path());
            QByteArray bytes(size, Qt::Uninitialized);
            // The seed comes from the path, so the content follows from path and size and not from
            // the time of the run.
            QRandomGenerator generator(quint32(qHash(path)));
            for (char& byte : bytes) byte = char(generator.bounded(256));
            QFile file(full);
            file.open(QIODevice::WriteOnly);
            file.write(bytes);
            _bytes[path] = bytes;
        }
        lt::file_storage storage;
        // The torrent's paths begin with the folder `name`, so hashing and `save_path` take its
        // parent `root`. With the name "Book", the file "a/b.bin" lies at root/Book/a/b.bin and is
        // called Book/a/b.bin in the torrent.
        lt::add_files(storage, QDir(root).filePath(name).toStdString());
        lt::create_torrent torrent(storage, pieceLength);
        lt::set_piece_hashes(torrent, root.toStdString());
        const std::vector<char> encoded = torrent.generate_buf();
        lt::add_torrent_params params;
        params.ti = std::make_shared<lt::torrent_info>(encoded.data(), int(encoded.size()));
        params.save_path = root.toStdString();
        // Seed mode takes the files as complete without checking them first, which holds because
        // the hashes were just made from these same files.
        params.flags |= lt::torrent_flags::seed_mode;
        params.flags &= ~(lt::torrent_flags::paused | lt::torrent_flags::auto_managed);  // seeds at once
        // Must be read before `params` is moved into the session on the next line.
        _hash = QString::fromStdString(lt::aux::to_hex(params.ti->info_hashes().get_best()));
        _handle = _session.add_torrent(std::move(params));
        // magnet() writes the port into its link, so the constructor waits for a port as well as
        // for the seeding state.
        waitUntil([&] { return _session.listen_port() != 0 && _handle.status().state == lt::torrent_status::seeding; });
    }

    QString infoHash() const { return _hash; }
    int port() const { return _session.listen_port(); }
    // The x.pe part names this session as a peer, so a client can connect straight to it without a
    // tracker.
    QString magnet(const QString& name) const {
        return QStringLiteral("magnet:?xt=urn:btih:%1&dn=%2&x.pe=127.0.0.1:%3").arg(_hash, name).arg(port());
    }
    // A path that was not among `files` makes at() throw. The reference lasts as long as the
    // seeder.
    const QByteArray& bytes(const QString& path) const { return _bytes.at(path); }

private:
    lt::session _session;
    lt::torrent_handle _handle;
    QString _hash;
    std::map<QString, QByteArray> _bytes;
};
