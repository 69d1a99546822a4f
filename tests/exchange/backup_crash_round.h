// The archive of one round of the backup writer that a test kills: its day and its one entry.
#pragma once
#include <QByteArray>
#include <QDate>

namespace BackupCrash {

inline const QDate day(2026, 7, 1);

// About 4 MB that deflate cannot shrink much, beginning with the round's number.
inline QByteArray content(int round) {
    QByteArray bytes = "round " + QByteArray::number(round) + "\n";
    std::uint32_t state = 2166136261u ^ std::uint32_t(round);
    bytes.reserve(4 << 20);
    while (bytes.size() < (4 << 20)) {
        state = state * 1664525u + 1013904223u;
        bytes.append(char(state >> 24));
    }
    return bytes;
}

}  // namespace BackupCrash
