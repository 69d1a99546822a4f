#include "platform/single_instance.h"

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>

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
