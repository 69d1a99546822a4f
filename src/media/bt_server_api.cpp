/*
 * Starts the torrent streaming module once, then talks to it in two ways: magnets go over HTTP to
 * the local port the module returned, trackers go through a function resolved from its library.
 * initServer must succeed before addMagnet can be used, since the port stays -1 until then.
 * Trackers can be handed over as soon as the entry point is resolved, and an accepted list is
 * written back to the live and stored configuration. Replies belong to the network manager, which
 * is how quitting finds and ends those still waiting.
 */
#include "media/bt_server_api.h"

#include "bt_server_interface.h"
#include "database/app_data_unique_mange.h"
#include "platform/folders.h"
#include "platform/modules.h"
#include "utils/background.h"
#include "utils/toast.h"

#include <qcoro/qcoronetworkreply.h>
#include <qcoro/qcorosignal.h>
#include <nlohmann/json.hpp>

#include <QDir>
#include <QLibrary>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>
#include <array>

namespace {

// The module's error texts fit in this.
using ErrorBuffer = std::array<char, 1024>;

// A variable that is set but empty counts as unset.
QString folderOfData() {
    const QString named = qEnvironmentVariable("BTSERVER_DATA");
    return named.isEmpty() ? QDir(Folders::applicationSupport()).filePath(QStringLiteral("bt-server-data")) : named;
}

}  // namespace

BTServerApi& BTServerApi::instance() {
    // The application object must exist before the first call: it becomes the parent, and the
    // constructor connects to its quit signal.
    static auto* api = new BTServerApi(QCoreApplication::instance());
    return *api;
}

BTServerApi::BTServerApi(QObject* parent) : QObject(parent), _network(new QNetworkAccessManager(this)) {
    // The server is on this machine: no proxy stands between.
    _network->setProxy(QNetworkProxy::NoProxy);
    connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this, &BTServerApi::abortRequests);
}

BTServerApi::~BTServerApi() { abortRequests(); }

void BTServerApi::abortRequests() {
    // The manager is the parent of its replies, so its children are the requests not yet deleted.
    // Aborting one finishes it, which resumes the coroutine waiting in addMagnet with a
    // cancellation error.
    for (QNetworkReply* reply : _network->findChildren<QNetworkReply*>()) reply->abort();
}

Task<> BTServerApi::initServer() {
    if (_starting) {
        // The signal comes on success and on failure alike, so a waiter is released either way and
        // has to ask running() for the outcome.
        co_await qCoro(this, &BTServerApi::runningChanged);
        co_return;
    }
    if (_started) co_return;
    // Both flags are set before the first suspension, so a second call arriving during the start
    // waits instead of starting the module again.
    _started = _starting = true;
    try {
        const QString folder = folderOfData();
        if (!QDir().mkpath(folder)) throw std::runtime_error("无法创建目录 " + folder.toStdString());
        _dataFolder = folder;
        // Static, so a retry after a failed start uses the same library object.
        static QLibrary library;
        if (!Modules::load(library, QString::fromLatin1(BtServer::moduleFileName)))
            throw std::runtime_error("无法加载服务库，程序的安装不完整");
        const auto start = reinterpret_cast<BtServer::StartFunction>(library.resolve(BtServer::startName));
        _addTrackers = reinterpret_cast<void*>(library.resolve(BtServer::addTrackersName));
        if (!start || !_addTrackers) throw std::runtime_error("服务库缺少入口");
        // The lambda holds its own copy of these bytes, so the pointer given to the module stays
        // valid on the other thread.
        const QByteArray path = folder.toUtf8();
        // libtorrent's session takes a moment to come up: off the event loop.
        const auto [port, error] = co_await inBackground([start, path] {
            ErrorBuffer error{};
            const int port = start(path.constData(), error.data(), int(error.size()));
            return std::pair{port, QString::fromUtf8(error.data())};
        });
        if (port <= 0) throw std::runtime_error(error.toStdString());
        _bindPort = port;
        // Cleared before the signal, so a waiter resumed by it no longer sees a start in progress.
        _starting = false;
        if (MagnetConfigLive::isSet()) addTracker(MagnetConfigLive::get().trackers.value_or(QStringList()), false);
        Q_EMIT runningChanged(true);
    } catch (const std::exception& failure) {
        // Clearing both flags is what lets a later call try again.
        _started = _starting = false;
        Q_EMIT runningChanged(false);
        Utils::toast(QStringLiteral("初始化服务失败!") + QString::fromUtf8(failure.what()));
    }
}

Task<std::optional<TorrentDetailResult>> BTServerApi::addMagnet(QString link) {
    if (_bindPort == -1) throw std::runtime_error("还未初始化");
    const qint64 timeOut = MagnetConfigLive::isSet() ? MagnetConfigLive::get().timeOut.value_or(30) : 30;
    // A configured 5 s still waits 15000 ms because of the lower bound, while the default of 30
    // gives 30000 ms.
    const auto wait = std::max(_leastWait, std::chrono::milliseconds(timeOut * 1000));
    QNetworkRequest request(QUrl(QStringLiteral("http://127.0.0.1:%1/magnet").arg(_bindPort)));
    const QByteArray body = link.toUtf8();
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("text/plain"));
    request.setHeader(QNetworkRequest::ContentLengthHeader, body.size());
    request.setTransferTimeout(int(wait.count()));
    QNetworkReply* reply = _network->post(request, body);
    co_await reply;
    // Deletion happens only back in the event loop, so the reply stays readable below as long as
    // nothing here suspends again.
    reply->deleteLater();
    const QByteArray answer = reply->readAll();
    // The transfer timeout and abortRequests both end up here, so quitting also reads as a
    // timeout.
    if (reply->error() == QNetworkReply::OperationCanceledError || reply->error() == QNetworkReply::TimeoutError)
        throw std::runtime_error("请求超时");
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // Status 0 means no HTTP answer came, so only the network error can explain the failure. With
    // a status such as 500 the body is preferred, as it may hold the server's own reason.
    if (reply->error() != QNetworkReply::NoError && status == 0)
        throw std::runtime_error(reply->errorString().toStdString());
    if (status != 200)
        throw std::runtime_error(answer.isEmpty() ? reply->errorString().toStdString() : answer.toStdString());
    const auto json =
        nlohmann::ordered_json::parse(answer.constData(), answer.constData() + answer.size(), nullptr, false);
    // Parsing does not throw here: malformed text gives a discarded value, which is no object
    // either.
    if (!json.is_object()) co_return std::nullopt;
    co_return TorrentDetailResult::fromJson(json);
}

void BTServerApi::addTracker(QStringList list, bool showToast) {
    // Filtered first, so the module and the stored configuration get the same list.
    list.removeIf([](const QString& entry) { return entry.trimmed().isEmpty(); });
    if (!_addTrackers) return;
    nlohmann::json array = nlohmann::json::array();
    for (const QString& entry : list) array.push_back(entry.toStdString());
    ErrorBuffer error{};
    const auto add = reinterpret_cast<BtServer::AddTrackersFunction>(_addTrackers);
    // A non-zero result leaves the configuration as it was.
    if (add(array.dump().c_str(), error.data(), int(error.size())) != 0)
        return Utils::toast(QStringLiteral("添加tr服务器失败!") + QString::fromUtf8(error.data()));
    if (MagnetConfigLive::isSet()) {
        MagnetConfigItem config = MagnetConfigLive::get().copyWith();
        config.trackers = list;
        MagnetConfigLive::set(config);
        if (AppDataUniqueMange::appDataUnique()) AppDataUniqueMange::setMagnetConfig(config);
    }
    if (showToast) Utils::toast(QStringLiteral("添加tr服务器成功"));
}
