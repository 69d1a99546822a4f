#include "platform/single_instance.h"

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLockFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>
#include <memory>

TEST(SingleInstance, ASecondStartHandsItsItemsToTheFirst) {
    const QString name = QStringLiteral("korvi-test-%1").arg(QCoreApplication::applicationPid());
    SingleInstance first(name);
    SingleInstance second(name);
    EXPECT_FALSE(second.handOver({QStringLiteral("x")}, 200));  // nobody runs yet
    ASSERT_TRUE(first.listen());
    QSignalSpy spy(&first, &SingleInstance::received);

    // The second start blocks while it waits for the answer, so it runs on a thread of its own.
    const QStringList items{QStringLiteral("korvi://importonline?src=http://127.0.0.1/r.kvz"),
                            QStringLiteral("--not-an-option"), QStringLiteral("/书/小说.txt")};
    bool handed = false;
    QThread* thread = QThread::create([&] { handed = SingleInstance(name).handOver(items); });
    thread->start();
    QElapsedTimer timer;
    timer.start();
    while (!thread->isFinished() && timer.elapsed() < 5000) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    thread->wait();
    delete thread;
    EXPECT_TRUE(handed);
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.at(0).at(0).toStringList(), items);
}

// The lock of a library decides who runs: a start hands over to its holder, and once the holder is gone the
// next start runs.
TEST(SingleInstance, TheHolderOfTheLibraryRunsAndTheNextStartHandsOver) {
    const QString name = QStringLiteral("korvi-lock-%1").arg(QCoreApplication::applicationPid());
    QTemporaryDir library;
    auto first = std::make_unique<SingleInstance>(name, library.path());
    ASSERT_EQ(first->claim({}), SingleInstance::Start::Run);
    QSignalSpy spy(first.get(), &SingleInstance::received);
    const QStringList items{QStringLiteral("book.txt")};
    SingleInstance::Start second = SingleInstance::Start::Run;
    QThread* thread = QThread::create([&] { second = SingleInstance(name, library.path()).claim(items); });
    thread->start();
    QElapsedTimer timer;
    timer.start();
    while (!thread->isFinished() && timer.elapsed() < 10000) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    thread->wait();
    delete thread;
    EXPECT_EQ(second, SingleInstance::Start::HandedOver);
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.at(0).at(0).toStringList(), items);

    // Another library has a program of its own.
    QTemporaryDir other;
    EXPECT_EQ(SingleInstance(name, other.path()).claim({}), SingleInstance::Start::Run);

    // Once the first is gone, the next start takes the library.
    first.reset();
    EXPECT_EQ(SingleInstance(name, library.path()).claim({}), SingleInstance::Start::Run);
}

namespace {

// Runs a claim on a thread of its own while this thread's event loop serves the holder.
SingleInstance::Start claimBeside(const QString& name, const QString& library, const QStringList& items) {
    SingleInstance::Start result = SingleInstance::Start::Failed;
    QThread* thread = QThread::create([&] { result = SingleInstance(name, library).claim(items); });
    thread->start();
    QElapsedTimer timer;
    timer.start();
    while (!thread->isFinished() && timer.elapsed() < 15000) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    thread->wait();
    delete thread;
    return result;
}

}  // namespace

// A lock that no live program of this machine holds does not keep a start waiting.
TEST(SingleInstance, AStaleLockIsTakenOver) {
    const QString name = QStringLiteral("korvi-stale-%1").arg(QCoreApplication::applicationPid());
    const std::vector<std::pair<const char*, QByteArray>> locks = {
        {"empty", {}},
        {"garbage", "\x01\x02 not a lock\n"},
        {"another computer", QByteArray::number(QCoreApplication::applicationPid()) + "\nkorvi\nold-computer\n"},
    };
    for (const auto& [what, content] : locks) {
        SCOPED_TRACE(what);
        QTemporaryDir library;
        QFile lock(QDir(library.path()).filePath(QStringLiteral("korvi.lock")));
        ASSERT_TRUE(lock.open(QIODevice::WriteOnly));
        lock.write(content);
        lock.flush();
        // Long since written: nobody is still at it.
        lock.setFileTime(QDateTime::currentDateTime().addSecs(-60), QFileDevice::FileModificationTime);
        lock.close();
        QElapsedTimer timer;
        timer.start();
        SingleInstance instance(name, library.path());
        EXPECT_EQ(instance.claim({}, std::chrono::seconds(5)), SingleInstance::Start::Run);
        EXPECT_LT(timer.elapsed(), 3000);
    }
}

// Every start on one library finds its holder: through a symbolic link, and with another temporary folder.
TEST(SingleInstance, EveryWayToTheLibraryFindsItsHolder) {
    const QString name = QStringLiteral("korvi-ways-%1").arg(QCoreApplication::applicationPid());
    QTemporaryDir root;
    const QString library = QDir(root.path()).filePath(QStringLiteral("library"));
    const QString link = QDir(root.path()).filePath(QStringLiteral("link"));
    QDir().mkpath(library);
    ASSERT_TRUE(QFile::link(library, link));
    SingleInstance first(name, library);
    ASSERT_EQ(first.claim({}), SingleInstance::Start::Run);
    QSignalSpy spy(&first, &SingleInstance::received);
    EXPECT_EQ(claimBeside(name, link, {QStringLiteral("a")}), SingleInstance::Start::HandedOver);
    const QByteArray temporary = qgetenv("TMPDIR");
    qputenv("TMPDIR", root.path().toUtf8());
    EXPECT_EQ(claimBeside(name, library, {QStringLiteral("b")}), SingleInstance::Start::HandedOver);
    temporary.isNull() ? qunsetenv("TMPDIR") : qputenv("TMPDIR", temporary);
    EXPECT_EQ(spy.count(), 2);
}

// A holder that never answers, and a library where no lock can be made, end the wait with a reason.
TEST(SingleInstance, AClaimEndsWithinItsBoundAndSaysWhy) {
    const QString name = QStringLiteral("korvi-bound-%1").arg(QCoreApplication::applicationPid());
    QTemporaryDir library;
    SingleInstance holder(name, library.path());
    ASSERT_EQ(holder.claim({}), SingleInstance::Start::Run);
    QElapsedTimer timer;
    timer.start();
    SingleInstance second(name, library.path());  // this thread serves nobody: the holder is busy
    EXPECT_EQ(second.claim({QStringLiteral("x")}, std::chrono::milliseconds(1500)), SingleInstance::Start::Failed);
    EXPECT_LT(timer.elapsed(), 5000);
    EXPECT_EQ(second.failure(), QStringLiteral("资料库被另一个程序占用"));

    QTemporaryDir root;
    QFile file(QDir(root.path()).filePath(QStringLiteral("not-a-folder")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    SingleInstance nowhere(name, file.fileName());
    EXPECT_EQ(nowhere.claim({}, std::chrono::seconds(2)), SingleInstance::Start::Failed);
    EXPECT_FALSE(nowhere.failure().isEmpty());
}

// The lock outlives the instance that took it, so that the program releases it only once its library is closed.
TEST(SingleInstance, TheLockIsHeldUntilItsTakerReleasesIt) {
    const QString name = QStringLiteral("korvi-last-%1").arg(QCoreApplication::applicationPid());
    QTemporaryDir library;
    std::unique_ptr<QLockFile> lock;
    {
        SingleInstance first(name, library.path());
        ASSERT_EQ(first.claim({}), SingleInstance::Start::Run);
        lock = first.takeLock();
    }
    SingleInstance second(name, library.path());
    EXPECT_EQ(second.claim({}, std::chrono::milliseconds(500)), SingleInstance::Start::Failed);
    lock.reset();
    EXPECT_EQ(SingleInstance(name, library.path()).claim({}), SingleInstance::Start::Run);
}
