/*
 * Serves files out of a torrent engine over HTTP on 127.0.0.1. start() installs a check that runs
 * ahead of routing, then the two routes, then binds a port and leaves the accept loop to a thread
 * of its own. A client posts a magnet link and gets the torrent's JSON, then asks for a file,
 * which is sent torrent piece by torrent piece as the engine delivers them. Handlers run on
 * httplib's worker threads and share the engine, which is only borrowed and must outlive the
 * server.
 */
#include "stream_server.h"

#include <httplib.h>

#include <algorithm>
#include <atomic>

namespace BtServer {

namespace {

constexpr auto metadataLimit = std::chrono::minutes(5);  // the caller's own time-out is usually shorter
constexpr auto pieceLimit = std::chrono::minutes(2);

std::string contentType(const std::string& name) {
    static const std::pair<const char*, const char*> types[] = {
        {".mp4", "video/mp4"},   {".m4v", "video/mp4"},       {".webm", "video/webm"},     {".mkv", "video/x-matroska"},
        {".ogg", "video/ogg"},   {".flv", "video/x-flv"},     {".mov", "video/quicktime"}, {".ts", "video/mp2t"},
        {".3gp", "video/3gpp"},  {".avi", "video/x-msvideo"}, {".wmv", "video/x-ms-wmv"},  {".mpeg", "video/mpeg"},
        {".flac", "audio/flac"}, {".mp3", "audio/mpeg"},      {".wav", "audio/wav"},       {".m4a", "audio/mp4"}};
    // Compared in lower case, so "Film.MP4" is video/mp4; a name with no listed suffix falls
    // through to the general binary type.
    std::string lower = name;
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    for (const auto& [suffix, type] : types) {
        const std::string end(suffix);
        if (lower.size() >= end.size() && lower.compare(lower.size() - end.size(), end.size(), end) == 0) return type;
    }
    return "application/octet-stream";
}

}  // namespace

StreamServer::StreamServer(TorrentEngine& engine) : _engine(engine), _server(std::make_unique<httplib::Server>()) {}

StreamServer::~StreamServer() {
    // Handlers may be waiting inside the engine, for minutes at worst, so it is told to stop
    // before the thread is joined. The join must come before the members go, as the loop uses the
    // server; without a bound port there is no thread to join.
    _engine.stop();
    _server->stop();
    if (_thread.joinable()) _thread.join();
}

// Only this machine's own pages may ask: the Host must name the loopback address, so that a site's
// address rebound to 127.0.0.1 is refused, and a browser's Origin, when sent, must be this server.
bool StreamServer::trustedRequest(const std::string& host, const std::string& origin) const {
    // The comparison is exact, port included: with port 40001, "localhost:40001" passes and plain
    // "localhost" does not.
    const std::string port = std::to_string(_port);
    const auto local = [&](const std::string& authority) {
        return authority == "127.0.0.1:" + port || authority == "localhost:" + port;
    };
    if (!local(host)) return false;
    if (origin.empty()) return true;
    return origin == "http://127.0.0.1:" + port || origin == "http://localhost:" + port;
}

int StreamServer::start() {
    httplib::Server& server = *_server;
    // Unhandled lets the request go on to its route; Handled ends it here with the 403.
    server.set_pre_routing_handler([this](const httplib::Request& request, httplib::Response& response) {
        if (trustedRequest(request.get_header_value("Host"), request.get_header_value("Origin")))
            return httplib::Server::HandlerResponse::Unhandled;
        response.status = 403;
        response.set_content("forbidden", "text/plain");
        return httplib::Server::HandlerResponse::Handled;
    });

    server.Post("/magnet", [this](const httplib::Request& request, httplib::Response& response) {
        // Line ends and blanks after the link are dropped before the engine sees it. The call then
        // occupies this handler until the metadata is there or the limit passes.
        std::string link = request.body;
        while (!link.empty() && std::isspace(static_cast<unsigned char>(link.back()))) link.pop_back();
        try {
            response.set_content(_engine.addMagnet(link, metadataLimit).dump(), "application/json");
        } catch (const EngineError& error) {
            response.status = 400;
            response.set_content(error.what(), "text/plain; charset=utf-8");
        } catch (const std::exception& error) {
            response.status = 500;
            response.set_content(error.what(), "text/plain; charset=utf-8");
        }
    });

    // The path is decoded before it is matched, so the name may hold "/" and any other character.
    server.Get(
        R"(/getData/([0-9A-Fa-f]{40})/(.+))", [this](const httplib::Request& request, httplib::Response& response) {
            const std::string name = request.matches[2];
            const std::optional<FileSpan> file = _engine.findFile(request.matches[1], name);
            if (!file) {
                response.status = 404;
                response.set_content("not found", "text/plain");
                return;
            }
            response.set_header("Accept-Ranges", "bytes");
            // The hold lives as long as the provider, that is until the response is over.
            response.set_content_provider(
                std::size_t(file->size), contentType(name),
                [this, file = *file, hold = _engine.hold(*file), cached = std::shared_ptr<const std::vector<char>>(),
                 cachedPiece = -1](std::size_t offset, std::size_t length, httplib::DataSink& sink) mutable {
                    // httplib calls this repeatedly, with offset counted within the file, while
                    // pieces are counted over the whole torrent. With pieces of 262144 bytes and a
                    // file at 100000, offset 200000 is torrent byte 300000: piece 1, start 37856,
                    // at most 224288 bytes to send. The next call then begins exactly at piece 2.
                    const std::int64_t at = file.offset + std::int64_t(offset);
                    const int piece = int(at / file.pieceLength);
                    // The last piece is kept between calls, so it is read again only when the
                    // position leaves it; -1 matches no piece and forces the first read.
                    if (piece != cachedPiece) {
                        // The callback tells the engine whether the client can still be written
                        // to. No piece means returning false, which breaks off the response.
                        cached = _engine.readPiece(file, piece, [&sink] { return sink.is_writable(); }, pieceLimit);
                        if (!cached) return false;
                        cachedPiece = piece;
                    }
                    const std::int64_t start = at - std::int64_t(piece) * file.pieceLength;
                    const std::int64_t count =
                        std::min<std::int64_t>(std::int64_t(length), std::int64_t(cached->size()) - start);
                    if (count <= 0) return false;
                    return sink.write(cached->data() + start, std::size_t(count));
                });
        });

    // Bound here and not on the thread, so the port is known to the caller and to the Host check
    // before any request is handled. A failure gives -1 and starts no thread.
    _port = server.bind_to_any_port("127.0.0.1");
    if (_port <= 0) return _port = -1;
    _thread = std::thread([&server] { server.listen_after_bind(); });
    return _port;
}

}  // namespace BtServer
