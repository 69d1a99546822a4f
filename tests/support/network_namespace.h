// Runs one test again inside a user and network namespace of its own, where it may bind, multicast and
// add links without touching the machine's network; the test reports itself skipped where none is allowed.
#pragma once
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>

namespace NetworkNamespace {

inline bool inside() { return qEnvironmentVariableIsSet("KORVI_NETWORK_NAMESPACE"); }

struct Outcome {
    bool unavailable = false;
    bool skipped = false;
    int exitCode = 0;
    QString output;
};

// Runs the current test alone in this program under `unshare -rnm`, after bringing up loopback and
// running `setup` (shell commands) in the namespace; its mounts are its own too.
inline Outcome runInside(const QString& setup) {
    Outcome outcome;
    QProcess probe;
    probe.start(QStringLiteral("unshare"), {QStringLiteral("-rn"), QStringLiteral("ip"), QStringLiteral("link"),
                                            QStringLiteral("set"), QStringLiteral("lo"), QStringLiteral("up")});
    if (!probe.waitForFinished(10000) || probe.exitStatus() != QProcess::NormalExit || probe.exitCode() != 0) {
        outcome.unavailable = true;
        outcome.output = QStringLiteral("this system allows no network namespace (unshare -rn): ") +
                         QString::fromLocal8Bit(probe.readAllStandardError()) + probe.errorString();
        return outcome;
    }
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    const QString filter = QStringLiteral("--gtest_filter=%1.%2")
                               .arg(QString::fromUtf8(test->test_suite_name()), QString::fromUtf8(test->name()));
    QString script = QStringLiteral("ip link set lo up");
    if (!setup.isEmpty()) script += QStringLiteral(" && ") + setup;
    script += QStringLiteral(" && exec \"$0\" \"$@\"");
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("KORVI_NETWORK_NAMESPACE"), QStringLiteral("1"));
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QStringLiteral("unshare"), {QStringLiteral("-rnm"), QStringLiteral("sh"), QStringLiteral("-c"), script,
                                            QCoreApplication::applicationFilePath(), filter});
    if (!child.waitForFinished(180000)) child.kill();
    child.waitForFinished(5000);
    outcome.output = QString::fromLocal8Bit(child.readAll());
    outcome.exitCode = child.exitStatus() == QProcess::NormalExit ? child.exitCode() : -1;
    outcome.skipped = outcome.output.contains(QStringLiteral("[  SKIPPED ]"));
    return outcome;
}

}  // namespace NetworkNamespace

// Outside the namespace: runs the test inside one and returns with its outcome. Inside: goes on.
#define KORVI_IN_NETWORK_NAMESPACE(setup)                                                             \
    do {                                                                                              \
        if (!NetworkNamespace::inside()) {                                                            \
            const NetworkNamespace::Outcome outcome = NetworkNamespace::runInside(setup);             \
            if (outcome.unavailable || outcome.skipped) GTEST_SKIP() << outcome.output.toStdString(); \
            EXPECT_EQ(outcome.exitCode, 0) << outcome.output.toStdString();                           \
            return;                                                                                   \
        }                                                                                             \
    } while (false)
