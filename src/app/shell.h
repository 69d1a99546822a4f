// The main window and start-up: the loading sequence, then the home screen.
#pragma once
#include "utils/task.h"

#include <QMainWindow>
#include <QPointer>
#include <functional>

class LoadingPage;
class Links;
class Navigator;
class HomePage;

class Shell : public QMainWindow {
    Q_OBJECT
public:
    Shell();

    // Opens the library and the services, then shows the home screen in the launch view's place.
    Task<> start();
    // Runs before the library opens, at every start: an empty text lets it open, another is why it cannot.
    void setClaim(std::function<QString()> claim) { _claim = std::move(claim); }
    Navigator* navigator() const { return _navigator; }

    // What start-up hands on: links and files given on the command line or by a second start. A minimised
    // or hidden window comes to the front first, so that what the items open is seen.
    void deliver(const QStringList& items);
    Links* links() const { return _links; }

protected:
    // Pages that ask before their unsaved work is lost ask the same when the window closes.
    void closeEvent(QCloseEvent* event) override;
    // Files dropped on the window.
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    // Files dropped on a text field are imported as anywhere else, instead of typing their addresses.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    Task<> openLibrary();
    Task<> askPagesThenClose();
    static void loadReaderFont();

    Navigator* _navigator;
    Links* _links;
    QPointer<LoadingPage> _loading;
    QStringList _pending;  // links that arrived before the home screen
    bool _ready = false;
    std::function<QString()> _claim;
    bool _pagesAgreed = false;  // every page that asks has let the window close
    bool _askingPages = false;
};
