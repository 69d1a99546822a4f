#include "platform/url_schemes.h"

#include "platform/folders.h"
#include "support/scratch.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>

namespace {
QString read(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}
void write(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}
}  // namespace

TEST(UrlSchemes, TheDesktopEntryNamesBothSchemesAndTheProgramQuoted) {
    const ScratchFolders folders;
    const QString applications = Folders::standard(QStandardPaths::ApplicationsLocation);
    ASSERT_TRUE(applications.startsWith(folders.root()));
    const QString program = QStringLiteral("/opt/Korvi 阅读/bin/korvi$1");
    ASSERT_TRUE(UrlSchemes::registerHandler({QStringLiteral("korvi"), QStringLiteral("magnet")}, program));

    const QString entry = read(QDir(applications).filePath(QStringLiteral("korvi.desktop")));
    EXPECT_TRUE(entry.startsWith(QStringLiteral("[Desktop Entry]\n")));
    EXPECT_TRUE(entry.contains(QStringLiteral("\nMimeType=x-scheme-handler/korvi;x-scheme-handler/magnet;\n")));
    // Blank and dollar stay inside the quotes, escaped as the format wants; %u takes the link.
    EXPECT_TRUE(entry.contains(QStringLiteral("\nExec=\"/opt/Korvi 阅读/bin/korvi\\\\$1\" %u\n")))
        << entry.toStdString();
}

TEST(UrlSchemes, TheDefaultsAreSetAndTheUsersOtherChoicesKept) {
    const ScratchFolders folders;
    const QString list =
        QDir(Folders::standard(QStandardPaths::GenericConfigLocation)).filePath(QStringLiteral("mimeapps.list"));
    const QStringList both{QStringLiteral("korvi"), QStringLiteral("magnet")};
    const QStringList shared{QStringLiteral("magnet")};
    // Another program opens magnet links: it stays their default, start after start; korvi links are ours.
    write(list,
          "[Added Associations]\ntext/plain=editor.desktop;\n\n"
          "[Default Applications]\nx-scheme-handler/magnet=torrent.desktop;\ntext/html=browser.desktop\n"
          "x-scheme-handler/korvi=other.desktop\n");
    ASSERT_TRUE(UrlSchemes::registerHandler(both, QStringLiteral("/usr/bin/korvi"), shared));
    ASSERT_TRUE(UrlSchemes::registerHandler(both, QStringLiteral("/usr/bin/korvi"), shared));
    EXPECT_EQ(read(list), QStringLiteral("[Added Associations]\ntext/plain=editor.desktop;\n\n"
                                         "[Default Applications]\nx-scheme-handler/magnet=torrent.desktop;\n"
                                         "text/html=browser.desktop\nx-scheme-handler/korvi=korvi.desktop\n"));

    // Where no program has them, both become Korvi's; a scheme that is not shared is always taken.
    QFile::remove(list);
    ASSERT_TRUE(UrlSchemes::registerHandler(both, QStringLiteral("/usr/bin/korvi"), shared));
    EXPECT_EQ(read(list), QStringLiteral("[Default Applications]\nx-scheme-handler/korvi=korvi.desktop\n"
                                         "x-scheme-handler/magnet=korvi.desktop\n"));
    write(list, "[Default Applications]\nx-scheme-handler/magnet=torrent.desktop\n");
    ASSERT_TRUE(UrlSchemes::registerHandler(both, QStringLiteral("/usr/bin/korvi")));
    EXPECT_EQ(read(list), QStringLiteral("[Default Applications]\nx-scheme-handler/magnet=korvi.desktop\n"
                                         "x-scheme-handler/korvi=korvi.desktop\n"));
}
