// A small library on 127.0.0.1 for tests, benchmarks and the demo: novels (HTML, one book in GBK,
// a second source as JSON), comics with enciphered covers, audio, video with two roads, a feed,
// and a login. Every text is the site's own; pictures are drawn, media made at build time.
#pragma once
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <atomic>
#include <memory>

namespace httplib {
class Server;
}

class SampleSite {
public:
    SampleSite();
    ~SampleSite();
    SampleSite(const SampleSite&) = delete;
    SampleSite& operator=(const SampleSite&) = delete;

    void start(int port = 0);  // 0: any free port
    void stop();
    int port() const { return _port; }
    QString url(const QString& path) const;
    QString importLink() const;  // korvi://importonline?src=…/rules.kvz

    // The site's rules with their host set to this site: the rule-source object served at /rules.kvz,
    // and one rule object by its siteId ("sample-novel", "sample-novel-api", "sample-comic",
    // "sample-audio", "sample-video", "sample-feed"). Empty for an unknown siteId.
    QByteArray rules() const;
    QByteArray rule(const QString& siteId) const;
    static QStringList ruleIds();

    // Faults for tests: every answer becomes 503, or waits first.
    void setDown(bool down) { _down = down; }
    void setDelayMs(int ms) { _delayMs = ms; }
    // Hostile answers, drawn from `seed`: some wait, some are cut off mid-answer, some come back garbled
    // (truncated or with wrong bytes). Which answer gets which depends on the order requests arrive in.
    void setHostile(unsigned seed);

    // The cookie that logging in sets, and the one account that logs in.
    static constexpr const char* sessionCookie = "sample_session";
    static constexpr const char* user = "reader";
    static constexpr const char* password = "open-sesame";

private:
    void addRoutes();
    std::unique_ptr<httplib::Server> _server;
    std::unique_ptr<struct SiteThread> _thread;
    int _port = 0;
    std::atomic<bool> _down{false};
    std::atomic<int> _delayMs{0};
    std::unique_ptr<struct Hostility> _hostile;
};
