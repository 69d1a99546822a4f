// The folders Korvi keeps its data in. Tests point them at a scratch root.
#pragma once
#include <QStandardPaths>
#include <QString>

namespace Folders {

QString applicationSupport();  // the database and other support files
QString documents();           // the user's documents; Korvi's folders live under "korvi"
QString temporary();           // cookies and the HTTP cache; owner-only

// A folder of the user's desktop that other programs read (where handlers are registered).
QString standard(QStandardPaths::StandardLocation location);

// Creates the folder if needed and makes it readable by its owner alone.
QString ensurePrivate(const QString& path);

// True while an Override is alive.
bool overridden();

// While alive, every folder above lies under `root` (support/, documents/, temporary/).
class Override {
public:
    explicit Override(QString root);
    ~Override();
    Override(const Override&) = delete;
    Override& operator=(const Override&) = delete;

private:
    QString _previous;
};

}  // namespace Folders
