// One DLNA media renderer found on the network, and the answers of its transport that a cast reads.
#pragma once
#include <QString>
#include <QUrl>
#include <cstdint>

struct DlnaRenderer {
    QString key;            // its unique service name, or its description's address
    QString friendlyName;   // from its description, shown to the user
    QUrl avTransport;       // control address of the AVTransport service
    QUrl renderingControl;  // control address of the RenderingControl service; may be empty

    bool operator==(const DlnaRenderer&) const = default;
};

struct DlnaPositionInfo {
    QString trackDuration;  // "h:mm:ss" as the renderer wrote it
    QString relTime;
    QString trackUri;  // the address it plays; empty when the renderer does not say
};

namespace DlnaTime {
// Seconds of a renderer's "h:mm:ss" text: each part times 60 to the power of its distance from the last;
// a fraction of the seconds is cut; an empty text and "NOT_IMPLEMENTED" are 0. Throws std::runtime_error for any other
// text, and for a time of more than 100,000 hours.
std::int64_t toSeconds(const QString& text);
// "h:mm:ss" of whole seconds, as a seek target.
QString fromSeconds(std::int64_t seconds);
}  // namespace DlnaTime
