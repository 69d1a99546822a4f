// A small WebDAV client for backups: folders, uploads, listings, downloads and deletions below a server
// address, through the program's HTTP client (its proxy, time-outs and certificate checks), with HTTP Basic
// authentication, or Digest when the server's challenge asks for it.
#pragma once
#include "exchange/http_digest.h"
#include "utils/task.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QUrl>
#include <optional>
#include <stdexcept>
#include <vector>

// A request the server refused or that did not arrive: the text is the server's status message (or the
// transport's reason), never the account or password.
class WebDavError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct WebDavEntry {
    QString path;  // on the server; a folder's ends in "/"
    QString name;  // the last segment, decoded
    qint64 size = 0;
    std::optional<QDateTime> modified;  // local time; none when the server gives none
    bool folder = false;
};

class WebDavClient {
public:
    WebDavClient(QString server, QString account, QString password);

    Task<> createFolder(QString path);  // an existing folder is no failure
    Task<> upload(QString path, QByteArray bytes);
    Task<std::vector<WebDavEntry>> list(QString folder);  // the folder's own entry left out
    Task<QByteArray> download(QString path);
    Task<> remove(QString path);  // a file already gone is no failure

    // The server's PROPFIND answer as entries; the folder itself (`self`) left out. Throws WebDavError for
    // an answer that is no listing.
    static std::vector<WebDavEntry> parseListing(const QByteArray& xml, const QString& self);

private:
    struct Answer {
        int status = 0;
        QByteArray body;
        QString message;
    };
    Task<Answer> send(QString method, QString path, QByteArray body = {}, QList<QPair<QString, QString>> headers = {});
    static void expect(const Answer& answer, std::initializer_list<int> ok);

    QString authorization(const QString& method, const QUrl& url);

    QString _server;
    QString _account;
    QString _password;
    std::optional<DigestChallenge> _digest;  // once the server asked for Digest
    int _nonceCount = 0;
    QString _clientNonce;
};

namespace WebDavBackup {

// The remote folder and a day's remote file: "/KORVI/" and "/KORVI/yyyy-MM-dd.windows.zip".
QString folder();
QString fileOf(QDate day);

// Uploads a day's backup when WebDAV is on and the server, account and password are all
// set; the toasts of an upload. Where the day's remote archive holds a record that the backup lacks, an
// automatic upload leaves it and says so, and one asked for keeps it under a name beside it. Never fails to
// its caller.
Task<> upload(QByteArray bytes, QDate day, bool automatic);

}  // namespace WebDavBackup
