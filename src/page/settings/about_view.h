// The "我的" tab: the hub of tools and settings, night mode and cache clearing.
#pragma once
#include <QWidget>

class SettingsController;
class SettingsRow;

class AboutView : public QWidget {
    Q_OBJECT
public:
    explicit AboutView(QWidget* parent = nullptr);

private:
    void openNightModeMenu();
    void openClearCacheDialog();

    SettingsController* _controller;
    SettingsRow* _nightMode;
};
