// The tree that `cmake --install` makes runs from its prefix: the program finds its modules there,
// reaches its home screen, and registers the same desktop entry as the prefix holds.
#include "platform/modules.h"
#include "utils/build_settings.h"

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLibrary>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

namespace {

// A file that can't be opened reads as an empty string, just like an empty file, so a caller
// learns of the failure from its own comparison.
QString read(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// The modules of a folder, by file name.
QStringList modulesIn(const QString& folder) {
    // Sorted by name, so the lists of two folders can be compared directly. A folder that doesn't
    // exist gives an empty list.
    return QDir(folder).entryList({QStringLiteral("*.so")}, QDir::Files, QDir::Name);
}

// One install serves every test of the suite: its outcome and log are kept in static members, and
// SetUp stops each test with that log when the install failed.
class InstalledTree : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        _prefix = std::make_unique<QTemporaryDir>();
        QProcess install;
        install.setProcessChannelMode(QProcess::MergedChannels);
        install.start(QStringLiteral(KORVI_CMAKE), {QStringLiteral("--install"), QStringLiteral(KORVI_BUILD_DIR),
                                                    QStringLiteral("--prefix"), _prefix->path()});
        // Waits up to two minutes. A process that never started or is still running makes the
        // first operand false, so the exit status and code are read only after a finish.
        _installed =
            install.waitForFinished(120000) && install.exitStatus() == QProcess::NormalExit && install.exitCode() == 0;
        _log = QString::fromUtf8(install.readAll()).toStdString();
    }
    // Destroying the QTemporaryDir deletes the installed tree from disk.
    static void TearDownTestSuite() { _prefix.reset(); }
    void SetUp() override { ASSERT_TRUE(_installed) << _log; }

    static QString installed(const QString& relative) { return _prefix->filePath(relative); }
    static QString moduleFolder() {
        // Collapses any `..` steps, as bin/../lib would become lib, because the result is matched
        // against the resolved paths in /proc.
        return QDir::cleanPath(installed(QStringLiteral("bin/")) + QString::fromUtf8(BuildSettings::moduleFolder));
    }

private:
    static inline std::unique_ptr<QTemporaryDir> _prefix;
    static inline bool _installed = false;
    static inline std::string _log;
};

}  // namespace

TEST_F(InstalledTree, TheProgramStartsFromThePrefixWithItsModulesAndRegistersTheInstalledEntry) {
    const QString entry = read(installed(QStringLiteral("share/applications/korvi.desktop")));
    EXPECT_TRUE(entry.contains(QStringLiteral("\nName=是你的Korvi\n"))) << entry.toStdString();
    // The entry must name the program by its absolute path in this temporary prefix, which is
    // chosen only when the install runs.
    EXPECT_TRUE(entry.contains(u"\nExec=\""_qs + installed(QStringLiteral("bin/korvi")) + u"\" %u\n"_qs));
    EXPECT_TRUE(QFileInfo(installed(QStringLiteral("share/icons/hicolor/scalable/apps/korvi.svg"))).isFile());

    // A new user: nothing of the program's in any folder, no display, no session bus.
    const QTemporaryDir home;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("HOME"), home.path());
    environment.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
    environment.insert(QStringLiteral("XDG_CACHE_HOME"), home.filePath(QStringLiteral("cache")));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.filePath(QStringLiteral("run")));
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("disabled:"));
    QDir().mkpath(home.filePath(QStringLiteral("run")));
    // Access for the owner alone, as the XDG rules ask of a runtime folder.
    QFile::setPermissions(home.filePath(QStringLiteral("run")), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    // Declared after `home`, so when an assertion leaves the test early the process is destroyed,
    // and with it killed, before its folders are deleted.
    QProcess program;
    program.setProcessEnvironment(environment);
    program.setProcessChannelMode(QProcess::ForwardedChannels);
    program.start(installed(QStringLiteral("bin/korvi")), {});
    ASSERT_TRUE(program.waitForStarted());
    // The program registers its entry once its home screen stands, after it has loaded the companion.
    const QString registered = home.filePath(QStringLiteral("data/applications/korvi.desktop"));
    // An expectation rather than an assertion: after a timeout the test still goes on to print the
    // maps and end the program.
    EXPECT_TRUE(QTest::qWaitFor([&] { return QFileInfo::exists(registered); }, 30000));
    // Read while the program runs, since its /proc folder vanishes with it. The full path is
    // matched, so a module loaded from another folder doesn't count.
    const QString maps = read(QStringLiteral("/proc/%1/maps").arg(program.processId()));
    EXPECT_TRUE(maps.contains(moduleFolder() + QStringLiteral("/rust_lib_korvi.so"))) << maps.toStdString();
    EXPECT_EQ(read(registered), entry);

    // On Unix this sends SIGTERM, whose default action would be reported as a crash exit. A normal
    // exit with code 0 therefore needs the program to handle the signal and shut down in order.
    program.terminate();
    ASSERT_TRUE(program.waitForFinished(10000));
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0);
}

TEST_F(InstalledTree, EveryModuleIsInstalledAndLoadsWithAllItsSymbols) {
    const QStringList built = modulesIn(QFileInfo(Modules::path(QStringLiteral("rust_lib_korvi"))).absolutePath());
    // Keeps the comparison below from passing on two empty lists.
    ASSERT_TRUE(built.contains(QStringLiteral("rust_lib_korvi.so"))) << built.join(u' ').toStdString();
    EXPECT_EQ(modulesIn(moduleFolder()), built);
    for (const QString& name : built) {
        QLibrary library(QDir(moduleFolder()).filePath(name));
        // Binds every symbol at load time, so a missing one fails here and not at its first call.
        library.setLoadHints(QLibrary::ResolveAllSymbolsHint);
        EXPECT_TRUE(library.load()) << library.errorString().toStdString();
    }
}
