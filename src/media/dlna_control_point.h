// A small DLNA control point on Qt Network: SSDP discovery of renderers and their AVTransport calls.
#pragma once
#include "media/dlna_renderer.h"
#include "utils/task.h"

#include <QMap>
#include <QObject>
#include <QSet>
#include <QString>
#include <chrono>
#include <vector>

class QNetworkAccessManager;
class QTimer;
class QUdpSocket;

class DlnaControlPoint : public QObject {
    Q_OBJECT
public:
    explicit DlnaControlPoint(QObject* parent = nullptr);
    ~DlnaControlPoint() override;

    // Searches until stopped, asking again every few seconds; renderersChanged follows every renderer found.
    void startDiscovery();
    void stopDiscovery();
    // In the order found.
    const std::vector<DlnaRenderer>& renderers() const { return _renderers; }

    // Each fails with std::runtime_error when the renderer does not answer, or answers with a fault.
    // The address and the title are sent as XML text, escaped.
    Task<> setTransportUri(DlnaRenderer renderer, QString address, QString title);
    Task<> play(DlnaRenderer renderer);
    Task<> pause(DlnaRenderer renderer);
    Task<> stop(DlnaRenderer renderer);
    Task<> seek(DlnaRenderer renderer, std::int64_t seconds);
    Task<DlnaPositionInfo> positionInfo(DlnaRenderer renderer);
    Task<QString> transportState(DlnaRenderer renderer);  // "PLAYING", "PAUSED_PLAYBACK", "STOPPED", ...

    // How long one request waits for its answer (5 seconds); tests shorten it.
    void setRequestTimeout(std::chrono::milliseconds timeout) { _requestTimeout = timeout; }

Q_SIGNALS:
    void renderersChanged();

private:
    void search();
    void readAnswers();
    Task<> describe(QUrl location, QString key);
    Task<QMap<QString, QString>> action(QUrl control, QString service, QString name,
                                        QList<QPair<QString, QString>> arguments);

    QNetworkAccessManager* _network;
    QUdpSocket* _socket = nullptr;
    QTimer* _searchTimer;
    std::vector<DlnaRenderer> _renderers;
    QSet<QString> _asked;                             // descriptions fetched or being fetched during this discovery
    std::chrono::milliseconds _requestTimeout{5000};  // how long one request waits for its answer
};
