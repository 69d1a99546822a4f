// Answers of a site that misbehaves below the rule: each would hold a request for ever or grow it without end,
// were the transfer not bounded as a whole.
#pragma once
#include <httplib.h>
#include <QByteArray>
#include <chrono>
#include <string>
#include <thread>

// /trickle: a byte every 100 ms, always within a receive time-out, never ending.
// /endless: a chunked body without end. /bomb: 100 MiB of zeros packed into about 100 KiB.
// /loop: a redirect to itself.
inline void addHostileRoutes(httplib::Server& server) {
    // Types that the server does not compress on its own: its compression would hold the bytes back.
    server.Get("/trickle", [](const httplib::Request&, httplib::Response& r) {
        r.set_chunked_content_provider("application/octet-stream", [](size_t, httplib::DataSink& sink) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            return sink.write("x", 1);  // fails, and ends the answer, once the client has gone
        });
    });
    server.Get("/endless", [](const httplib::Request&, httplib::Response& r) {
        r.set_chunked_content_provider("application/octet-stream", [](size_t, httplib::DataSink& sink) {
            static const std::string block(1 << 20, 'e');
            return sink.write(block.data(), block.size());
        });
    });
    // qCompress gives a zlib stream after a four-byte length: the stream is what "deflate" names.
    const QByteArray packed = qCompress(QByteArray(100 << 20, '\0'), 9).mid(4);
    server.Get("/bomb", [bomb = packed.toStdString()](const httplib::Request&, httplib::Response& r) {
        r.set_header("Content-Encoding", "deflate");
        r.set_content(bomb, "application/octet-stream");
    });
    server.Get("/loop", [](const httplib::Request&, httplib::Response& r) {
        r.status = 302;
        r.set_header("Location", "/loop");
    });
}
