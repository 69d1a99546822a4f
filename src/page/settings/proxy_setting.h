// The network settings page: the proxy and the two time-outs that every request uses.
#pragma once
#include "page/settings/network_settings.h"
#include "widget/navigator.h"

class QLineEdit;

class ProxySetting : public Page {
    Q_OBJECT
public:
    explicit ProxySetting(QWidget* parent = nullptr);

private:
    QLineEdit* _proxy;
    QLineEdit* _connect;
    QLineEdit* _request;
};
