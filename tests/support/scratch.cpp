/*
 * Hands the temporary root to the folder override, turns the keyring off and writes the files that
 * a test asks for below that root.
 */
#include "support/scratch.h"

#include "platform/data_protection.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>

ScratchFolders::ScratchFolders() : _override(_dir.path()) { DataProtection::setKeyringEnabled(false); }

QString ScratchFolders::file(const QString& name, const QByteArray& bytes) const {
    const QString path = QDir(root()).filePath(name);
    QFile out(path);
    // A short write counts as a failure too. ADD_FAILURE does not end the test, so the path is
    // returned either way.
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size())
        ADD_FAILURE() << "cannot write " << path.toStdString();
    return path;
}
