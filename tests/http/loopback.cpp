/*
 * Supplies the peers of the HTTP tests: outside programs run as child processes, an in-process
 * server with one route per behaviour, and certificates made by the openssl command. The server
 * registers its routes first, then starts and learns its port. Hit counts belong to the whole
 * process and have a mutex of their own, while each server's own mutex and condition variable
 * serve to wake its slow route at shutdown. A program that does not come up or a certificate step
 * that fails throws nothing here: callers must look at ready() and ok.
 */
#include "loopback.h"

#include "support/hostile_routes.h"

#include <zlib.h>
#include <QDir>
#include <QElapsedTimer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <map>

namespace {

std::mutex hitsMutex;
// Nothing resets these counts, so a test compares the values before and after its request. Routes
// that do not call `count` never appear here.
std::map<std::string, int> hitCounts;

std::string gzip(const std::string& text) {
    z_stream stream{};
    // The window size 31 is 15 plus 16, which tells zlib to write a gzip header and trailer
    // instead of its own.
    deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 31, 8, Z_DEFAULT_STRATEGY);
    // deflate is called once with Z_FINISH, so the whole result must fit. The 64 extra bytes leave
    // room for the framing when a text hardly shrinks.
    std::string out(text.size() + 64, '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
    stream.avail_in = uInt(text.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = uInt(out.size());
    deflate(&stream, Z_FINISH);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}

}  // namespace

// Listening on port 0 lets the system choose. The listener closes on return, so the caller holds a
// number, not a reservation.
quint16 freePort() {
    QTcpServer server;
    server.listen(QHostAddress::LocalHost, 0);
    return server.serverPort();
}

// A started process may not listen yet, so the port is tried until a connection succeeds or five
// seconds have passed. If the program does not start or never answers, `_ready` stays false.
Peer::Peer(const QString& program, const QStringList& arguments, quint16 port) {
    _process.setProcessChannelMode(QProcess::MergedChannels);
    _process.start(program, arguments);
    if (!_process.waitForStarted(3000)) return;
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < 5000) {
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, port);
        if (socket.waitForConnected(200)) {
            _ready = true;
            return;
        }
        QThread::msleep(20);
    }
}

Peer::~Peer() {
    if (_process.state() == QProcess::NotRunning) return;
    // Asks the program to end and gives it two seconds before killing it, so that it does not
    // outlive this object.
    _process.terminate();
    if (!_process.waitForFinished(2000)) {
        _process.kill();
        _process.waitForFinished(2000);
    }
}

TestServer::TestServer() : _server(std::make_unique<LoopbackServer>()) {
    auto& s = _server->routes();
    // Closes the connection after one request, so no test reuses a connection from an earlier one.
    s.set_keep_alive_max_count(1);
    // Handlers keep their own copy of this lambda, as the local one is gone once the constructor
    // returns.
    const auto count = [](const httplib::Request& request) {
        const std::lock_guard lock(hitsMutex);
        ++hitCounts[request.path];
    };
    s.Get("/text", [count](const httplib::Request& q, httplib::Response& r) {
        count(q);
        r.set_content("hello", "text/plain");
    });
    s.Get("/counter", [count](const httplib::Request& q, httplib::Response& r) {
        count(q);
        // `count` has released the mutex by now. Holding it across that call would deadlock,
        // because std::mutex cannot be locked twice by one thread.
        const std::lock_guard lock(hitsMutex);
        r.set_content("hit " + std::to_string(hitCounts[q.path]), "text/plain");
    });
    s.Get("/error", [count](const httplib::Request& q, httplib::Response& r) {
        count(q);
        r.status = 500;
        r.set_content("broken", "text/plain");
    });
    s.Get("/missing", [](const httplib::Request&, httplib::Response& r) {
        r.status = 404;
        r.set_content("none", "text/plain");
    });
    s.Get("/gbk", [](const httplib::Request&, httplib::Response& r) {
        // These bytes are not valid UTF-8, so the text is readable only to a client that honours
        // the charset.
        r.set_content(std::string("\xC4\xE3\xBA\xC3"), "text/html; charset=gbk");
    });
    s.Get("/gzip", [](const httplib::Request&, httplib::Response& r) {
        r.set_header("Content-Encoding", "gzip");
        // A type that the server does not compress again on its own.
        r.set_content(gzip(std::string(2000, 'z') + "end"), "application/octet-stream");
    });
    s.Get(R"(/redirect/(\d+))", [](const httplib::Request& q, httplib::Response& r) {
        // Each step lowers the number by one, so /redirect/2 answers with two redirects (to 1,
        // then 0) before "end".
        const int n = std::stoi(q.matches[1]);
        if (n == 0) return r.set_content("end", "text/plain");
        r.status = 302;
        r.set_header("Location", "/redirect/" + std::to_string(n - 1));
    });
    s.Post("/see-other", [](const httplib::Request&, httplib::Response& r) {
        r.status = 303;
        r.set_header("Location", "/method");
    });
    const auto method = [](const httplib::Request& q, httplib::Response& r) {
        r.set_content(q.method + " " + q.body, "text/plain");
    };
    s.Get("/method", method);
    s.Post("/method", method);
    s.Get("/cross", [this](const httplib::Request&, httplib::Response& r) {
        r.status = 302;
        // Changes the host name while staying on this server. `_port` is read when a request
        // arrives, since it is known only after the start.
        r.set_header("Location", "http://localhost:" + std::to_string(_port) + "/headers");
    });
    s.Get("/to-file", [](const httplib::Request&, httplib::Response& r) {
        r.status = 302;
        r.set_header("Location", "file:///etc/passwd");
    });
    s.Get("/headers", [](const httplib::Request& q, httplib::Response& r) {
        std::string out;
        for (const auto& [name, value] : q.headers) out += name + ": " + value + "\n";
        r.set_content(out, "text/plain");
    });
    s.Get("/peer", [](const httplib::Request& q, httplib::Response& r) { r.set_content(q.remote_addr, "text/plain"); });
    s.Get("/cookies", [](const httplib::Request&, httplib::Response& r) {
        // set_header adds a header rather than replacing one, so the response carries four
        // Set-Cookie headers.
        r.set_header("Set-Cookie", "a=1; Path=/");
        r.set_header("Set-Cookie", "bad cookie without equals");
        r.set_header("Set-Cookie", "b=2; Expires=Wed, 21 Oct 2037 07:28:00 GMT; Path=/");
        r.set_header("Set-Cookie", "c=3; Domain=elsewhere.example");
        r.set_content("ok", "text/plain");
    });
    s.Get("/slow", [this](const httplib::Request&, httplib::Response& r) {
        std::unique_lock lock(_mutex);
        // Holds the answer for up to five seconds, longer than the time-outs tested with it, but
        // ends early once the destructor sets the flag.
        _released.wait_for(lock, std::chrono::seconds(5), [this] { return _stopping; });
        r.set_content("late", "text/plain");
    });
    s.Get("/cut", [](const httplib::Request&, httplib::Response& r) {
        r.set_content_provider(1000, "text/plain", [](size_t offset, size_t, httplib::DataSink& sink) {
            if (offset > 0) return false;  // the connection closes with 990 bytes missing
            sink.write("0123456789", 10);
            return true;
        });
    });
    addHostileRoutes(s);
    _server->start();
    _port = quint16(_server->port());
}

TestServer::~TestServer() {
    {
        // The flag is set under the lock so that a waiting handler cannot miss it. The server is
        // stopped here because `_server` is declared first and destroyed last, after the mutex and
        // condition variable its handlers use.
        const std::lock_guard lock(_mutex);
        _stopping = true;
    }
    _released.notify_all();
    _server->stop();
}

QString TestServer::url(const QString& path) const { return _server->url(path); }

int TestServer::hits(const QString& path) const {
    const std::lock_guard lock(hitsMutex);
    return hitCounts[path.toStdString()];
}

Certificates::Certificates(const QString& folder) {
    const QDir dir(folder);
    caCert = dir.filePath(u"ca.pem"_qs);
    serverKey = dir.filePath(u"server.key"_qs);
    serverCert = dir.filePath(u"server.pem"_qs);
    strangerKey = dir.filePath(u"stranger.key"_qs);
    strangerCert = dir.filePath(u"stranger.pem"_qs);
    const QString caKey = dir.filePath(u"ca.key"_qs), csr = dir.filePath(u"server.csr"_qs),
                  ext = dir.filePath(u"ext.cnf"_qs);
    QFile extFile(ext);
    extFile.open(QIODevice::WriteOnly);
    extFile.write("subjectAltName=DNS:localhost,IP:127.0.0.1\nbasicConstraints=CA:FALSE\n");
    extFile.close();
    // Makes a self-signed authority, a server key with its request, the certificate the authority
    // signs, and a self-signed stranger. The stranger names the same hosts as the server, so only
    // its issuer sets it apart.
    const QList<QStringList> steps = {
        {u"req"_qs, u"-x509"_qs, u"-newkey"_qs, u"rsa:2048"_qs, u"-nodes"_qs, u"-keyout"_qs, caKey, u"-out"_qs, caCert,
         u"-days"_qs, u"2"_qs, u"-subj"_qs, u"/CN=Korvi Test CA"_qs},
        {u"req"_qs, u"-newkey"_qs, u"rsa:2048"_qs, u"-nodes"_qs, u"-keyout"_qs, serverKey, u"-out"_qs, csr, u"-subj"_qs,
         u"/CN=localhost"_qs},
        {u"x509"_qs, u"-req"_qs, u"-in"_qs, csr, u"-CA"_qs, caCert, u"-CAkey"_qs, caKey, u"-CAcreateserial"_qs,
         u"-out"_qs, serverCert, u"-days"_qs, u"2"_qs, u"-extfile"_qs, ext},
        {u"req"_qs, u"-x509"_qs, u"-newkey"_qs, u"rsa:2048"_qs, u"-nodes"_qs, u"-keyout"_qs, strangerKey, u"-out"_qs,
         strangerCert, u"-days"_qs, u"2"_qs, u"-subj"_qs, u"/CN=localhost"_qs, u"-addext"_qs,
         u"subjectAltName=DNS:localhost,IP:127.0.0.1"_qs},
    };
    for (const QStringList& step : steps) {
        QProcess openssl;
        openssl.start(u"openssl"_qs, step);
        // Any failed or overlong step leaves `ok` false, though the paths are already set and may
        // name files that do not exist.
        if (!openssl.waitForFinished(20000) || openssl.exitCode() != 0) return;
    }
    ok = true;
}
