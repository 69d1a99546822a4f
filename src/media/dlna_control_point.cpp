/*
 * Finds media renderers with a multicast search over UDP and drives them with SOAP requests over
 * HTTP. Answers to the search arrive in readAnswers(), which launches describe() to fetch the
 * device description and put the renderer into _renderers. The playback calls go through action(),
 * and both it and describe() wait in answerOf(), which bounds a request in time and size. _asked
 * links the two halves of discovery: it holds the keys that need no further fetch, and describe()
 * takes a key out again when the device stayed silent. A playback call uses the control address in
 * the DlnaRenderer it is given, so it works without a running discovery.
 */
#include "media/dlna_control_point.h"

#include <qcoro/qcoronetworkreply.h>

#include <QNetworkAccessManager>
#include <QNetworkDatagram>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUdpSocket>
#include <QXmlStreamReader>
#include <stdexcept>

namespace {

const QHostAddress ssdpGroup(QStringLiteral("239.255.255.250"));
constexpr quint16 ssdpPort = 1900;
constexpr int searchEveryMs = 3000;
const QString rendererType = QStringLiteral("urn:schemas-upnp-org:device:MediaRenderer:1");
const QString avTransportType = QStringLiteral("urn:schemas-upnp-org:service:AVTransport:1");
const QString renderingControlType = QStringLiteral("urn:schemas-upnp-org:service:RenderingControl:1");
constexpr qint64 answerLimit = 1 << 20;  // descriptions and action answers are a few kilobytes

// Goes over the source once and appends to a new string, so an ampersand it has written itself is
// not escaped again. Calling it on its own result does escape twice, which the metadata of
// setTransportUri() depends on.
QString xmlEscaped(const QString& text) {
    QString escaped;
    escaped.reserve(text.size());
    for (const QChar c : text) {
        switch (c.unicode()) {
            case u'&': escaped += QStringLiteral("&amp;"); break;
            case u'<': escaped += QStringLiteral("&lt;"); break;
            case u'>': escaped += QStringLiteral("&gt;"); break;
            case u'"': escaped += QStringLiteral("&quot;"); break;
            case u'\'': escaped += QStringLiteral("&apos;"); break;
            default: escaped += c;
        }
    }
    return escaped;
}

// The headers of an SSDP answer, names in lower case.
QMap<QString, QString> ssdpHeaders(const QByteArray& datagram) {
    QMap<QString, QString> headers;
    const QList<QByteArray> lines = datagram.split('\n');
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const qsizetype colon = lines[i].indexOf(':');
        // Drops lines without a colon, such as the blank one at the end, and lines with an empty
        // name.
        if (colon <= 0) continue;
        // The split is at the first colon, so the colons of an address stay in the value. Trimming
        // also takes off the carriage return that splitting at the line feed leaves behind. A
        // repeated header keeps its last value.
        headers.insert(QString::fromUtf8(lines[i].left(colon)).trimmed().toLower(),
                       QString::fromUtf8(lines[i].mid(colon + 1)).trimmed());
    }
    return headers;
}

// The renderer gave no answer at all, in time: worth asking again later.
struct DeviceSilent : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Passed from readDescription() to describe(), which drops it unless renderer is set and
// avTransport is filled. An empty renderingControl is accepted.
struct Description {
    QString friendlyName;
    QUrl avTransport;
    QUrl renderingControl;
    bool renderer = false;
};

// Reads the first media renderer of a device description, with its two control addresses.
Description readDescription(const QByteArray& xml, const QUrl& location) {
    Description found;
    // Relative control addresses count from where the description was fetched, unless a URLBase
    // element read before them says otherwise.
    QUrl base = location;
    QXmlStreamReader reader(xml);
    QString serviceType, controlUrl;
    QStringList path;
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.isStartElement()) {
            path.append(reader.name().toString());
            const QString name = path.last();
            if (name == u"URLBase") {
                // readElementText() reads past the end tag, so the loop never sees that end
                // element and the name has to leave the path here. The same holds for the branches
                // below.
                base = QUrl(reader.readElementText().trimmed());
                path.removeLast();
            } else if (name == u"deviceType") {
                if (reader.readElementText().trimmed() == rendererType && !found.renderer) found.renderer = true;
                path.removeLast();
            } else if (name == u"friendlyName") {
                const QString text = reader.readElementText().trimmed();
                // The first name that is not empty wins, in document order; the names of devices
                // further down do not replace it.
                if (found.friendlyName.isEmpty()) found.friendlyName = text;
                path.removeLast();
            } else if (name == u"serviceType") {
                serviceType = reader.readElementText().trimmed();
                path.removeLast();
            } else if (name == u"controlURL") {
                controlUrl = reader.readElementText().trimmed();
                path.removeLast();
            }
        } else if (reader.isEndElement()) {
            if (!path.isEmpty()) path.removeLast();
            if (reader.name() == u"service") {
                // Type and address may stand in either order inside a service, so they are paired
                // at its end tag. The first service of each type is kept.
                const QUrl control = base.resolved(QUrl(controlUrl));
                if (serviceType == avTransportType && found.avTransport.isEmpty()) found.avTransport = control;
                if (serviceType == renderingControlType && found.renderingControl.isEmpty())
                    found.renderingControl = control;
                // Without this, a service lacking one of the two elements would take over the
                // value of the service before it.
                serviceType.clear();
                controlUrl.clear();
            }
        }
    }
    // An XML error also makes atEnd() true, so the loop stops there and a half-read description is
    // never returned.
    if (reader.hasError()) throw std::runtime_error("设备描述无法读取: " + reader.errorString().toStdString());
    return found;
}

// Builds the metadata document for one video item. action() escapes the whole result once more,
// because it travels as text inside another element: a title "A & B" is "A &amp; B" here and "A
// &amp;amp; B" in the request. Both texts go into one arg() call, so a percent sequence in the
// title or address is not taken for a place marker.
QString didl(const QString& address, const QString& title) {
    return QStringLiteral(
               "<DIDL-Lite xmlns=\"urn:schemas-upnp-org:metadata-1-0/DIDL-Lite/\" "
               "xmlns:dc=\"http://purl.org/dc/elements/1.1/\" xmlns:upnp=\"urn:schemas-upnp-org:metadata-1-0/upnp/\">"
               "<item id=\"0\" parentID=\"-1\" restricted=\"1\"><dc:title>%1</dc:title>"
               "<upnp:class>object.item.videoItem</upnp:class><res protocolInfo=\"http-get:*:*:*\">%2</res></item>"
               "</DIDL-Lite>")
        .arg(xmlEscaped(title), xmlEscaped(address));
}

}  // namespace

namespace DlnaTime {

namespace {
// Longer than anything a renderer plays: a time beyond it is no time at all, and the arithmetic stays exact.
constexpr std::int64_t longestSeconds = std::int64_t(100000) * 3600;
}  // namespace

// Works from left to right, multiplying the sum so far by 60 before adding the next part:
// "1:02:03" gives 1, then 62, then 3723. The number of parts is free, so "90" is 90 seconds, and a
// part may exceed 59: "0:90:00" is 5400.
std::int64_t toSeconds(const QString& text) {
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty() || trimmed == u"NOT_IMPLEMENTED") return 0;
    const QStringList parts = trimmed.split(u':');
    const auto unreadable = [&] { return std::runtime_error("无法读取时间: " + text.toStdString()); };
    std::int64_t seconds = 0;
    for (qsizetype i = 0; i < parts.size(); ++i) {
        bool ok = false;
        std::int64_t value = 0;
        // A fraction is accepted in the last part alone; "1.5:00" fails in toLongLong().
        if (i == parts.size() - 1 && parts[i].contains(u'.')) {
            const double exact = parts[i].toDouble(&ok);
            // Also refuses NaN, infinities and values no whole number of seconds can hold.
            ok = ok && exact >= 0 && exact < double(longestSeconds);
            if (ok) value = std::int64_t(exact);
        } else {
            value = parts[i].toLongLong(&ok);
            ok = ok && value >= 0;
        }
        // Has to come before the multiplication below, which relies on value being within the
        // limit.
        if (!ok || value > longestSeconds) throw unreadable();
        seconds = seconds * 60 + value;  // cannot overflow: both stay within longestSeconds before
        if (seconds > longestSeconds) throw unreadable();
    }
    return seconds;
}

// Hours are neither padded nor wrapped at 24: 3723 gives "1:02:03" and 360000 gives "100:00:00". A
// negative number becomes "0:00:00".
QString fromSeconds(std::int64_t seconds) {
    seconds = std::max<std::int64_t>(seconds, 0);
    return QStringLiteral("%1:%2:%3")
        .arg(seconds / 3600)
        .arg(seconds / 60 % 60, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

}  // namespace DlnaTime

DlnaControlPoint::DlnaControlPoint(QObject* parent)
    : QObject(parent), _network(new QNetworkAccessManager(this)), _searchTimer(new QTimer(this)) {
    _network->setProxy(QNetworkProxy::NoProxy);  // renderers are on the local network
    _searchTimer->setInterval(searchEveryMs);
    connect(_searchTimer, &QTimer::timeout, this, &DlnaControlPoint::search);
}

// Requests still waiting end now, so that their waiters resume rather than stay suspended for good.
DlnaControlPoint::~DlnaControlPoint() {
    // The replies are children of the manager, which is how they are found. This runs in the
    // destructor's body, while the members that resumed waiters may touch still exist.
    for (QNetworkReply* reply : _network->findChildren<QNetworkReply*>()) reply->abort();
}

// Calling it during a discovery starts afresh with a new socket. _renderers is not cleared, so
// renderers found earlier stay listed.
void DlnaControlPoint::startDiscovery() {
    stopDiscovery();
    _socket = new QUdpSocket(this);
    // Port 0 lets the system pick a free port; devices answer to the port the search came from.
    if (!_socket->bind(QHostAddress::AnyIPv4, 0)) {
        // The text is copied first, because the socket that holds it is deleted next.
        const std::string error = _socket->errorString().toStdString();
        delete _socket;
        _socket = nullptr;
        throw std::runtime_error("无法搜索设备: " + error);
    }
    _socket->setSocketOption(QAbstractSocket::MulticastTtlOption, 4);
    connect(_socket, &QUdpSocket::readyRead, this, &DlnaControlPoint::readAnswers);
    // Devices asked in an earlier discovery are fetched once more, which picks up a changed name
    // or address.
    _asked.clear();
    // The timer first fires after a whole interval, so the first search is sent by hand.
    search();
    _searchTimer->start();
}

// Harmless when nothing is running, since deleting a null pointer does nothing. Descriptions
// already being fetched are not cancelled and may still add a renderer afterwards.
void DlnaControlPoint::stopDiscovery() {
    _searchTimer->stop();
    delete _socket;
    _socket = nullptr;
}

void DlnaControlPoint::search() {
    if (!_socket) return;
    // MX asks devices to spread their answers over up to 2 seconds, which is shorter than the 3
    // seconds between searches.
    const QByteArray request = QByteArrayLiteral(
                                   "M-SEARCH * HTTP/1.1\r\nHOST: 239.255.255.250:1900\r\n"
                                   "MAN: \"ssdp:discover\"\r\nMX: 2\r\nST: ") +
                               rendererType.toLatin1() + QByteArrayLiteral("\r\n\r\n");
    _socket->writeDatagram(request, ssdpGroup, ssdpPort);
}

void DlnaControlPoint::readAnswers() {
    // Takes all waiting datagrams in one go. _socket is tested on each round, so a stop in between
    // ends the loop instead of reading a deleted socket.
    while (_socket && _socket->hasPendingDatagrams()) {
        const QNetworkDatagram datagram = _socket->receiveDatagram();
        const QMap<QString, QString> headers = ssdpHeaders(datagram.data());
        const QUrl location(headers.value(QStringLiteral("location")));
        // A missing header gives an empty address, which is not valid, so such an answer is
        // skipped here too.
        if (!location.isValid() || (location.scheme() != u"http")) continue;
        const QString usn = headers.value(QStringLiteral("usn"));
        // One device answers under several service names that share the part before "::":
        // "uuid:abc::urn:x" gives "uuid:abc". Without a service name the description's address
        // serves as the key.
        const QString key = usn.isEmpty() ? location.toString() : usn.section(QStringLiteral("::"), 0, 0);
        if (_asked.contains(key)) continue;
        // Entered before the fetch starts, so a second answer arriving meanwhile does not start
        // another.
        _asked.insert(key);
        launch(whileAlive(this, describe(location, key)));
    }
}

// Returns the body whatever the HTTP status is, so that action() can read the fault text of a
// refusal. Throws DeviceSilent when no HTTP answer came, and a plain std::runtime_error when the
// answer was too long.
Task<QByteArray> DlnaControlPoint::answerOf(QNetworkReply* reply) {
    enum class Cut { none, time, size } cut = Cut::none;
    // Both live in this frame, so neither can touch `cut` once the wait is over.
    QTimer deadline;
    deadline.setSingleShot(true);
    // abort() finishes the reply and so ends the wait below. `cut` keeps the reason, as an aborted
    // reply alone does not tell the deadline from the size limit.
    connect(&deadline, &QTimer::timeout, reply, [reply, &cut] {
        cut = Cut::time;
        reply->abort();
    });
    // Covers the whole request: data coming in does not restart it.
    deadline.start(_requestTimeout);
    const QMetaObject::Connection sizeWatch =
        connect(reply, &QNetworkReply::downloadProgress, reply, [reply, &cut](qint64 received, qint64) {
            if (received <= answerLimit) return;
            cut = Cut::size;
            reply->abort();
        });
    co_await reply;
    reply->deleteLater();  // once the caller has read its status
    // The reply outlives this frame, and its lambda holds a reference to `cut`, so the connection
    // must go before the frame does.
    disconnect(sizeWatch);
    if (cut == Cut::time)
        throw DeviceSilent(
            QStringLiteral("设备无响应: %1 秒内没有回答").arg(double(_requestTimeout.count()) / 1000).toStdString());
    if (cut == Cut::size) throw std::runtime_error("设备的回答过长,已停止接收");
    // The attribute is absent, and so reads as 0, when no HTTP status arrived, for example on a
    // refused connection. Statuses such as 404 or 500 go on to the caller.
    if (reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() == 0)
        throw DeviceSilent("设备无响应: " + reply->errorString().toStdString());
    co_return reply->readAll();
}

// Takes its arguments by value, because it goes on after the caller's loop has moved to the next
// datagram.
Task<> DlnaControlPoint::describe(QUrl location, QString key) {
    Description description;
    try {
        const QByteArray answer = co_await answerOf(_network->get(QNetworkRequest(location)));
        description = readDescription(answer, location);
    } catch (const DeviceSilent&) {
        _asked.remove(key);  // asked again with the next search
        co_return;
    } catch (const std::runtime_error&) {
        // The device did answer, but with something unusable. Its key stays in _asked, so it is
        // left alone until the next startDiscovery().
        co_return;
    }
    if (!description.renderer || description.avTransport.isEmpty()) co_return;
    DlnaRenderer renderer{key, description.friendlyName, description.avTransport, description.renderingControl};
    // Nothing is awaited from here to the end, so no other describe() can change the vector while
    // the iterator is in use.
    const auto known =
        std::find_if(_renderers.begin(), _renderers.end(), [&](const DlnaRenderer& entry) { return entry.key == key; });
    if (known != _renderers.end()) {
        // An unchanged renderer raises no signal. A changed one is replaced in place, which keeps
        // the order of the list.
        if (*known == renderer) co_return;
        *known = std::move(renderer);
    } else {
        // May move the vector's storage, so references to entries taken through renderers() do not
        // outlast it.
        _renderers.push_back(std::move(renderer));
    }
    Q_EMIT renderersChanged();
}

// Sends one SOAP action and returns the child elements of its response by name. Arguments are
// written in the order given, which UPnP expects to be the order the service defines.
Task<QMap<QString, QString>> DlnaControlPoint::action(QUrl control, QString service, QString name,
                                                      QList<QPair<QString, QString>> arguments) {
    QString body = QStringLiteral(
                       "<?xml version=\"1.0\" encoding=\"utf-8\"?>"
                       "<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\" "
                       "s:encodingStyle=\"http://schemas.xmlsoap.org/soap/encoding/\"><s:Body><u:%1 xmlns:u=\"%2\">")
                       .arg(name, service);
    // Each argument is formatted by itself and then appended. Calling arg() on the growing body
    // would take a "%20" in an address for a place marker.
    for (const auto& [key, value] : arguments) body += QStringLiteral("<%1>%2</%1>").arg(key, xmlEscaped(value));
    body += QStringLiteral("</u:%1></s:Body></s:Envelope>").arg(name);

    QNetworkRequest request(control);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("text/xml; charset=\"utf-8\""));
    request.setRawHeader("SOAPACTION", QStringLiteral("\"%1#%2\"").arg(service, name).toUtf8());
    QNetworkReply* reply = _network->post(request, body.toUtf8());
    const QByteArray answer = co_await answerOf(reply);
    // answerOf() has already called deleteLater(), so the reply lasts just until control returns
    // to the event loop. Awaiting anything before this line could leave a dangling pointer.
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();

    QMap<QString, QString> values;
    QString fault;
    QXmlStreamReader reader(answer);
    // depth counts the open elements: Envelope is 1, Body 2, PlayResponse 3, and the values wanted
    // are at 4. responseDepth stays -1 until the response element is found.
    int depth = 0, responseDepth = -1;
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.isStartElement()) {
            ++depth;
            const QString element = reader.name().toString();
            if (element == name + QStringLiteral("Response")) {
                responseDepth = depth;
            } else if (responseDepth > 0 && depth == responseDepth + 1) {
                values.insert(element, reader.readElementText());
                // readElementText() has consumed the end tag, so the count is lowered here instead
                // of in the end branch.
                --depth;
            } else if (element == u"errorDescription") {
                fault = reader.readElementText();
                --depth;
            }
        } else if (reader.isEndElement()) {
            --depth;
        }
    }
    // Checked ahead of the XML, so a refusal with an unreadable body is still reported with its
    // status.
    if (status != 200)
        throw std::runtime_error("设备拒绝了请求 " + name.toStdString() + " (" + std::to_string(status) +
                                 (fault.isEmpty() ? std::string() : ": " + fault.toStdString()) + ")");
    // A 200 without the response element is a failure too, even for actions that return nothing.
    // An empty response element gives an empty map.
    if (reader.hasError() || responseDepth < 0) throw std::runtime_error("设备的回答无法读取: " + name.toStdString());
    co_return values;
}

// The address is sent twice, as CurrentURI and inside the metadata. Like the calls below, it
// speaks to transport instance 0.
Task<> DlnaControlPoint::setTransportUri(DlnaRenderer renderer, QString address, QString title) {
    co_await action(renderer.avTransport, avTransportType, QStringLiteral("SetAVTransportURI"),
                    {{QStringLiteral("InstanceID"), QStringLiteral("0")},
                     {QStringLiteral("CurrentURI"), address},
                     {QStringLiteral("CurrentURIMetaData"), didl(address, title)}});
}

Task<> DlnaControlPoint::play(DlnaRenderer renderer) {
    co_await action(
        renderer.avTransport, avTransportType, QStringLiteral("Play"),
        {{QStringLiteral("InstanceID"), QStringLiteral("0")}, {QStringLiteral("Speed"), QStringLiteral("1")}});
}

Task<> DlnaControlPoint::pause(DlnaRenderer renderer) {
    co_await action(renderer.avTransport, avTransportType, QStringLiteral("Pause"),
                    {{QStringLiteral("InstanceID"), QStringLiteral("0")}});
}

Task<> DlnaControlPoint::stop(DlnaRenderer renderer) {
    co_await action(renderer.avTransport, avTransportType, QStringLiteral("Stop"),
                    {{QStringLiteral("InstanceID"), QStringLiteral("0")}});
}

// The target is a time from the start of the track: 90 is sent as "0:01:30", and a negative number
// as "0:00:00".
Task<> DlnaControlPoint::seek(DlnaRenderer renderer, std::int64_t seconds) {
    co_await action(renderer.avTransport, avTransportType, QStringLiteral("Seek"),
                    {{QStringLiteral("InstanceID"), QStringLiteral("0")},
                     {QStringLiteral("Unit"), QStringLiteral("REL_TIME")},
                     {QStringLiteral("Target"), DlnaTime::fromSeconds(seconds)}});
}

// The texts are passed on as received, and a value the renderer left out becomes an empty string,
// which DlnaTime::toSeconds() reads as 0.
Task<DlnaPositionInfo> DlnaControlPoint::positionInfo(DlnaRenderer renderer) {
    const auto values = co_await action(renderer.avTransport, avTransportType, QStringLiteral("GetPositionInfo"),
                                        {{QStringLiteral("InstanceID"), QStringLiteral("0")}});
    co_return DlnaPositionInfo{values.value(QStringLiteral("TrackDuration")), values.value(QStringLiteral("RelTime")),
                               values.value(QStringLiteral("TrackURI"))};
}

// Empty when the response has no such element.
Task<QString> DlnaControlPoint::transportState(DlnaRenderer renderer) {
    const auto values = co_await action(renderer.avTransport, avTransportType, QStringLiteral("GetTransportInfo"),
                                        {{QStringLiteral("InstanceID"), QStringLiteral("0")}});
    co_return values.value(QStringLiteral("CurrentTransportState"));
}
