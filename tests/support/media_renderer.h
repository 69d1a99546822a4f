// A real gmediarender process on a link of a test's network namespace, and finding it by its name.
#pragma once
#include "media/cast_controller.h"
#include "support/wait_until.h"

#include <QProcess>
#include <QStandardPaths>
#include <optional>

namespace MediaRenderer {

// Brings up the link v0 (10.9.0.1) that the renderer announces itself on; for KORVI_IN_NETWORK_NAMESPACE.
inline const QString link = QStringLiteral(
    "ip link add v0 type veth peer name v1 && ip addr add 10.9.0.1/24 dev v0 && ip link set v0 up && "
    "ip link set v1 up && ip route add 239.0.0.0/8 dev v0");

inline bool missing() { return QStandardPaths::findExecutable(QStringLiteral("gmediarender")).isEmpty(); }

// The renderer "TestTV", playing into sinks that keep time but show and sound nothing.
class Process {
public:
    Process() { start(); }
    ~Process() { kill(); }
    void start() {
        _process.start(QStringLiteral("gmediarender"),
                       {QStringLiteral("-I"), QStringLiteral("v0"), QStringLiteral("-f"), QStringLiteral("TestTV"),
                        QStringLiteral("--gstout-audiopipe"), QStringLiteral("fakesink sync=true"),
                        QStringLiteral("--gstout-videopipe"), QStringLiteral("fakesink sync=true")});
        _process.waitForStarted();
    }
    void kill() {
        _process.kill();
        _process.waitForFinished(5000);
    }

private:
    QProcess _process;
};

// "TestTV" as the controller's search finds it, or none within 20 s.
inline std::optional<DlnaRenderer> find(CastController& cast) {
    cast.search();
    std::optional<DlnaRenderer> found;
    waitUntil(
        [&] {
            for (const auto& renderer : cast.renderers())
                if (renderer.friendlyName == u"TestTV") found = renderer;
            return found.has_value();
        },
        20000);
    cast.stopSearch();
    return found;
}

}  // namespace MediaRenderer
