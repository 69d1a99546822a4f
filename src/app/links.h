// What the outside world hands the running program: links of its schemes, files opened with it and
// files dropped on its window, each sent where it belongs.
#pragma once
#include "utils/task.h"

#include <QObject>
#include <QPointer>
#include <QStringList>

class QWidget;

class Links : public QObject {
    Q_OBJECT
public:
    // Dialogs that links open lie over `window`.
    explicit Links(QWidget* window);

    // Items of a command line as its caller meant them: a relative path is resolved against `folder`, the
    // caller's, so that the running program that receives them opens the right file; links stay as they are.
    static QStringList resolvedAgainst(const QStringList& items, const QString& folder);

    // Makes this program the user's handler of "korvi" and "magnet" links; failures stay silent.
    static void registerSchemes();

    // Links and files of the command line or of a second start. Each is handled on its own, so one
    // that fails stops none after it; none is ever read as an option.
    void open(const QStringList& items);
    // One link, or the path of a file: rule import links, magnet links, books, fonts, rule files.
    Task<> onLinks(QString item);
    // Files dropped on the window, in order: books go to the local import; the first rule file is imported.
    void receiveFiles(const QStringList& paths);

private:
    Task<> importFromAddress(QString address);
    Task<> importRuleFile(QString path);
    Task<> copyFont(QString path);
    void openBook(const QString& path, const QString& extension);

    QPointer<QWidget> _window;
};
