/*
 * Answers each folder request from the running system or, while an override root is set, from a
 * subfolder of that root. The root is one unguarded static for the whole process, and its being
 * empty is what marks the absence of an override.
 */
#include "platform/folders.h"
#include "platform/folders_system.h"

#include <QDir>
#include <QFile>
#include <utility>

namespace {
QString& overrideRoot() {
    static QString root;
    return root;
}
QString under(const char* name) { return QDir(overrideRoot()).filePath(QString::fromLatin1(name)); }
}  // namespace

namespace Folders {

QString applicationSupport() { return overrideRoot().isEmpty() ? System::applicationSupport() : under("support"); }

QString documents() { return overrideRoot().isEmpty() ? System::documents() : under("documents"); }

QString standard(QStandardPaths::StandardLocation location) {
    if (overrideRoot().isEmpty()) return QStandardPaths::writableLocation(location);
    // The location's enum number names the subfolder, which keeps different locations apart.
    return QDir(under("system")).filePath(QString::number(int(location)));
}

QString temporary() { return ensurePrivate(overrideRoot().isEmpty() ? System::temporary() : under("temporary")); }

QString ensurePrivate(const QString& path) {
    QDir().mkpath(path);
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return path;
}

bool overridden() { return !overrideRoot().isEmpty(); }

// The former root is kept and put back at the end, so nested overrides must end in reverse order.
Override::Override(QString root) : _previous(std::exchange(overrideRoot(), std::move(root))) {}
Override::~Override() { overrideRoot() = _previous; }

}  // namespace Folders
