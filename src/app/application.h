// The program's set-up, shared by its entry point, the journeys and the screenshot tool.
#pragma once
#include <QStringList>

class QApplication;
class Shell;

namespace Application {

// Before the QApplication exists: attributes that must be set first.
void prepare();

// Names, locale, icon fonts and theme of a new QApplication.
void setUp(QApplication& app);

// Makes the main window and starts the loading sequence; `items` are links and files to open.
Shell* start(const QStringList& items = {});

}  // namespace Application
