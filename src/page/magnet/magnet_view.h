// The magnet page: a link parsed by the local streaming server into files to play, with the server's
// trackers, its time-out, the history of links and its data folder.
#pragma once
#include "platform/wake_lock.h"
#include "widget/navigator.h"

#include <optional>

class MagnetController;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

class MagnetView : public Page {
    Q_OBJECT
public:
    explicit MagnetView(std::optional<QString> url, QWidget* parent = nullptr);

    MagnetController* controller() const { return _controller; }
    QPlainTextEdit* linkField() const { return _link; }
    QPushButton* parseButton() const { return _parse; }
    void parse();

private:
    void openHistory();

    MagnetController* _controller;
    QPlainTextEdit* _link;
    QLineEdit* _timeOut;
    QPlainTextEdit* _trackers;
    QPushButton* _parse;
    WakeLock _keepOn;  // the display stays on while the page is open
};
