// The installed program itself, under a display server of its own: its window appears, a second
// start hands over and ends, and a termination request closes it cleanly.
#include "support/scratch.h"

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>
#include <csignal>

namespace {

bool waitFor(const std::function<bool()>& condition, int ms) {
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > ms) return false;
        QThread::msleep(50);
    }
    return true;
}

class Program : public ::testing::Test {
protected:
    ScratchFolders folders;
    QProcess display;
    QString displayName;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();

    void SetUp() override {
        if (QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty() ||
            QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
            GTEST_SKIP() << "needs Xvfb and xdotool";
        // The server picks a display that no other holds and names it once it listens, so that tests running
        // side by side never share one.
        display.start(
            QStringLiteral("Xvfb"),
            {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"), QStringLiteral("0"),
             QStringLiteral("1400x900x24"), QStringLiteral("-nolisten"), QStringLiteral("tcp")});
        ASSERT_TRUE(display.waitForStarted());
        QByteArray named;
        ASSERT_TRUE(waitFor(
            [&] {
                display.waitForReadyRead(50);
                named += display.readAllStandardOutput();
                return named.contains('\n');
            },
            10000));
        displayName = QStringLiteral(":") + QString::fromLatin1(named.trimmed());
        environment.insert(QStringLiteral("DISPLAY"), displayName);
        environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
        // The program's own folders lie in the scratch root, never the user's.
        environment.insert(QStringLiteral("HOME"), folders.root());
        environment.insert(QStringLiteral("XDG_DATA_HOME"), folders.root() + QStringLiteral("/data"));
        environment.insert(QStringLiteral("XDG_CACHE_HOME"), folders.root() + QStringLiteral("/cache"));
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), folders.root() + QStringLiteral("/config"));
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), folders.root() + QStringLiteral("/run"));
        // No session bus: the program keeps its key in the scratch folder and never reaches the user's
        // key ring, nor starts a bus of its own on the test's display.
        environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("disabled:"));
        QDir().mkpath(folders.root() + QStringLiteral("/run"));
    }
    void TearDown() override {
        display.terminate();
        display.waitForFinished(5000);
    }

    static QString program() { return QCoreApplication::applicationDirPath() + QStringLiteral("/korvi"); }

    // How many windows of the program the display shows.
    int windows() {
        QProcess search;
        search.setProcessEnvironment(environment);
        search.start(QStringLiteral("xdotool"),
                     {QStringLiteral("search"), QStringLiteral("--name"), QStringLiteral("KorviApp")});
        search.waitForFinished(3000);
        const QByteArray found = search.readAllStandardOutput().trimmed();
        return found.isEmpty() ? 0 : int(found.count('\n')) + 1;
    }
    bool windowShown() { return windows() > 0; }
};

}  // namespace

TEST_F(Program, ShowsItsWindowHandsOverASecondStartAndEndsCleanly) {
    QProcess first;
    first.setProcessEnvironment(environment);
    first.start(program(), {});
    ASSERT_TRUE(first.waitForStarted());
    ASSERT_TRUE(waitFor([&] { return windowShown(); }, 45000)) << first.readAllStandardError().toStdString();

    QProcess second;
    second.setProcessEnvironment(environment);
    second.start(program(), {QStringLiteral("korvi://nowhere")});
    ASSERT_TRUE(second.waitForFinished(10000));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_EQ(first.state(), QProcess::Running);

    first.terminate();
    ASSERT_TRUE(first.waitForFinished(10000));
    EXPECT_EQ(first.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(first.exitCode(), 0);
}

// A program too busy to answer, here stopped outright, still holds its library: a second start waits for it
// instead of running beside it, and hands over once it answers.
TEST_F(Program, ASecondStartWaitsForABusyFirstInsteadOfRunningBesideIt) {
    QProcess first;
    first.setProcessEnvironment(environment);
    first.start(program(), {});
    ASSERT_TRUE(first.waitForStarted());
    ASSERT_TRUE(waitFor([&] { return windowShown(); }, 45000)) << first.readAllStandardError().toStdString();
    const int shown = windows();
    ASSERT_EQ(::kill(pid_t(first.processId()), SIGSTOP), 0);

    QProcess second;
    second.setProcessEnvironment(environment);
    second.start(program(), {QStringLiteral("korvi://nowhere")});
    ASSERT_TRUE(second.waitForStarted());
    // Three seconds of silence from the first: the second neither ends nor opens a window of its own.
    EXPECT_FALSE(second.waitForFinished(3000));
    EXPECT_EQ(windows(), shown);
    ::kill(pid_t(first.processId()), SIGCONT);
    ASSERT_TRUE(second.waitForFinished(10000));
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_EQ(windows(), shown);
    EXPECT_EQ(first.state(), QProcess::Running);

    first.terminate();
    ASSERT_TRUE(first.waitForFinished(10000));
}

// Starts that once waited for ever: a lock left in a library copied from another computer, a second start
// with another temporary folder, and one beside a holder that never answers. Each ends within 15 s, with a
// window, by handing over, or with the failure page.
TEST_F(Program, EveryStartEndsWithinFifteenSeconds) {
    const QString library = folders.root() + QStringLiteral("/data/korvi");
    QDir().mkpath(library);
    QFile lock(library + QStringLiteral("/korvi.lock"));
    ASSERT_TRUE(lock.open(QIODevice::WriteOnly));
    lock.write("4242\nkorvi\nold-computer\n");
    lock.close();
    QProcess first;
    first.setProcessEnvironment(environment);
    first.start(program(), {});
    ASSERT_TRUE(first.waitForStarted());
    ASSERT_TRUE(waitFor([&] { return windowShown(); }, 15000)) << first.readAllStandardError().toStdString();
    const int shown = windows();

    QProcessEnvironment elsewhere = environment;
    QDir().mkpath(folders.root() + QStringLiteral("/other-tmp"));
    elsewhere.insert(QStringLiteral("TMPDIR"), folders.root() + QStringLiteral("/other-tmp"));
    QProcess second;
    second.setProcessEnvironment(elsewhere);
    second.start(program(), {QStringLiteral("korvi://nowhere")});
    ASSERT_TRUE(second.waitForFinished(15000));
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_EQ(windows(), shown);

    ASSERT_EQ(::kill(pid_t(first.processId()), SIGSTOP), 0);
    QProcess third;
    third.setProcessEnvironment(environment);
    third.start(program(), {});
    ASSERT_TRUE(third.waitForStarted());
    EXPECT_TRUE(waitFor([&] { return windows() > shown; }, 15000)) << "no failure page";
    EXPECT_EQ(third.state(), QProcess::Running);
    third.terminate();
    EXPECT_TRUE(third.waitForFinished(10000));
    ::kill(pid_t(first.processId()), SIGCONT);
    first.terminate();
    ASSERT_TRUE(first.waitForFinished(10000));
    EXPECT_EQ(first.exitCode(), 0);
}
