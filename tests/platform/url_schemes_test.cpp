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

namespace {
// An environment variable set for the life of the object, then put back.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const QString& value)
        : _name(name), _previous(qgetenv(name)), _had(qEnvironmentVariableIsSet(name)) {
        qputenv(name, value.toUtf8());
    }
    ~ScopedEnv() {
        if (_had)
            qputenv(_name, _previous);
        else
            qunsetenv(_name);
    }

private:
    const char* _name;
    QByteArray _previous;
    bool _had;
};
}  // namespace

// The desktop reads the user's list, the system's configuration, then the application folders, each with
// the current desktop's own list first: a program named as the default in any of them keeps magnet links.
TEST(UrlSchemes, AMagnetDefaultOfTheSystemOrTheDesktopIsLeftAlone) {
    const ScratchFolders folders;
    const QString root = folders.root();
    const ScopedEnv config("XDG_CONFIG_DIRS", root + QStringLiteral("/etc-a:") + root + QStringLiteral("/etc-b"));
    const ScopedEnv data("XDG_DATA_DIRS", root + QStringLiteral("/share"));
    const ScopedEnv desktop("XDG_CURRENT_DESKTOP", QStringLiteral("X-Cinnamon:GNOME"));
    const QString user = QDir(Folders::standard(QStandardPaths::GenericConfigLocation)).filePath(u"mimeapps.list"_qs);
    const QString userApplications = Folders::standard(QStandardPaths::ApplicationsLocation);
    const struct {
        QString list;  // where another program is named the default
        bool kept;
    } cases[] = {
        {root + u"/etc-b/mimeapps.list"_qs, true},
        {root + u"/etc-a/gnome-mimeapps.list"_qs, true},
        {QDir(Folders::standard(QStandardPaths::GenericConfigLocation)).filePath(u"x-cinnamon-mimeapps.list"_qs), true},
        {userApplications + u"/mimeapps.list"_qs, true},
        {root + u"/share/applications/gnome-mimeapps.list"_qs, true},
        {root + u"/share/applications/kde-mimeapps.list"_qs, false},  // another desktop's
        {root + u"/share/applications/mimeapps.list.bak"_qs, false},
    };
    for (const auto& c : cases) {
        QFile::remove(user);
        write(c.list,
              "[Added Associations]\nx-scheme-handler/magnet=korvi.desktop;\n"
              "[Default Applications]\nx-scheme-handler/magnet=torrent.desktop;korvi.desktop\n");
        ASSERT_TRUE(UrlSchemes::registerHandler({u"korvi"_qs, u"magnet"_qs}, u"/usr/bin/korvi"_qs, {u"magnet"_qs}));
        const QString written = read(user);
        EXPECT_TRUE(written.contains(u"x-scheme-handler/korvi=korvi.desktop"_qs)) << c.list.toStdString();
        EXPECT_EQ(written.contains(u"x-scheme-handler/magnet"_qs), !c.kept) << c.list.toStdString();
        QFile::remove(c.list);
    }
    // Where the user's own list names Korvi first, a lower list's choice does not undo it.
    write(root + u"/etc-b/mimeapps.list"_qs, "[Default Applications]\nx-scheme-handler/magnet=torrent.desktop\n");
    write(user, "[Default Applications]\nx-scheme-handler/magnet=korvi.desktop\n");
    ASSERT_TRUE(UrlSchemes::registerHandler({u"korvi"_qs, u"magnet"_qs}, u"/usr/bin/korvi"_qs, {u"magnet"_qs}));
    EXPECT_TRUE(read(user).contains(u"x-scheme-handler/magnet=korvi.desktop"_qs));
}
