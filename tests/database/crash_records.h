// The records that the crash writer stores: their content follows from their index alone.
#pragma once
#include "database/cache_data_item.h"

inline CacheDataItem crashRecord(std::int64_t index) {
    CacheDataItem item;
    item.siteId = QStringLiteral("crash");
    item.searchUrl = QStringLiteral("/book/") + QString::number(index % 7);
    item.chapterIndex = index;
    item.time = 1'700'000'000'000 + index;
    // Growing from 16 to 4096 UTF-16 units and back, with CJK text that depends on the index.
    const qsizetype length = 16 * (1 + index % 256);
    QString content(length, Qt::Uninitialized);
    for (qsizetype k = 0; k < length; ++k) content[k] = QChar(char16_t(0x4e00 + (index * 131 + k * 7) % 20000));
    item.content = content;
    return item;
}
