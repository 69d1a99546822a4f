// The network settings as the page edits them: the proxy text and the two time-outs, read from the settings
// record and saved to it and to the HTTP layer. Knows no widget.
#pragma once
#include <QString>

struct NetworkSettings {
    QString proxy;
    QString connectTimeout;
    QString requestTimeout;

    static NetworkSettings stored();
    // Checks the proxy text, hands the values to the HTTP layer and stores them. Throws with the reason when
    // the proxy text cannot be read; nothing is changed then.
    void save() const;
};
