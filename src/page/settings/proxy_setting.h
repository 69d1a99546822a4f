// The network settings page: the proxy and the two time-outs that every request uses.
#pragma once
#include "widget/navigator.h"

class QLineEdit;

// Saving: checks the proxy text, hands the values to the HTTP layer and stores them.
struct NetworkSettings {
    QString proxy;
    QString connectTimeout;
    QString requestTimeout;

    static NetworkSettings stored();
    // Throws with the reason when the proxy text cannot be read; nothing is changed then.
    void save() const;
};

class ProxySetting : public Page {
    Q_OBJECT
public:
    explicit ProxySetting(QWidget* parent = nullptr);

private:
    QLineEdit* _proxy;
    QLineEdit* _connect;
    QLineEdit* _request;
};
