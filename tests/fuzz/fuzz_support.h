// What the fuzz targets share: a Qt application made once, an input split into a first line and the
// rest, and a task run to its end on the event loop.
#pragma once
#include <QByteArrayView>
#include <QCoreApplication>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <utility>

namespace Fuzz {

inline void application() {
    static int argc = 1;
    static char name[] = "fuzz";
    static char* argv[] = {name, nullptr};
    static QCoreApplication* app = QCoreApplication::instance() ? nullptr : new QCoreApplication(argc, argv);
    (void)app;
}

inline QByteArrayView bytes(const std::uint8_t* data, std::size_t size) {
    return QByteArrayView(reinterpret_cast<const char*>(data), qsizetype(size));
}

// The first line (a rule, a query, a selector) and what follows it (the document).
inline std::pair<QString, QByteArrayView> split(QByteArrayView input) {
    const qsizetype end = input.indexOf('\n');
    if (end < 0) return {QString::fromUtf8(input), {}};
    return {QString::fromUtf8(input.first(end)), input.sliced(end + 1)};
}

}  // namespace Fuzz
