// The program's set-up, shared by its entry point, the journeys and the screenshot tool.
#pragma once
#include <QStringList>
#include <functional>

class QApplication;
class Shell;

namespace Application {

// Before the QApplication exists: attributes that must be set first.
void prepare();

// Names, locale, icon fonts and theme of a new QApplication.
void setUp(QApplication& app);

// Makes the main window and starts the loading sequence; `items` are links and files to open. `claim`, when
// given, runs before the library opens, at the start and at every retry: an empty text lets it open, any other
// is the reason the failure page shows.
Shell* start(const QStringList& items = {}, std::function<QString()> claim = {});

// After the event loop: waits for the background work and closes the library, its last writes included.
void finish();

}  // namespace Application
