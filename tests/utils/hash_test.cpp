/*
 * Pins recordIdHash and schemaIdHash to fixed 64-bit results, so a change in either algorithm
 * shows up as a mismatch.
 */
#include "utils/hash.h"

#include <gtest/gtest.h>
#include <QString>

// The last check relies on 书 being U+4E66: its low byte is 0x66, so a hash that dropped the high
// byte would give both strings the same result.
TEST(RecordIdHash, KnownKeys) {
    // Both constants have their top bit set, so they are written unsigned and cast; the signed
    // results are negative.
    EXPECT_EQ(recordIdHash(u"AppDataUnique"), std::int64_t(0xA43995F343008DCFULL));
    EXPECT_EQ(recordIdHash(u""), std::int64_t(0xcbf29ce484222325ULL));
    // Every code unit contributes two bytes, so a CJK text differs from its low bytes alone.
    EXPECT_NE(recordIdHash(u"书"), recordIdHash(QString(QChar(0x66))));
}

TEST(SchemaIdHash, EveryStoredSchemaChecksOut) {
    const std::pair<const char*, std::int64_t> schemas[] = {
        {"SearchItem", -3746495161825340781},        {"ChapterItem", 4554167825732072172},
        {"SiteRule", 7553961861455982978},           {"SearchRule", -2227723633920222995},
        {"RecommendRule", 597282874707823355},       {"DetailRule", -414355709921346139},
        {"ChapterRule", -3314906886791820151},       {"ContentRule", 8410096357162648356},
        {"DiscoverRule", 8128470879533832311},       {"AppDataUnique", 4827845022806254544},
        {"MagnetConfigItem", 3785076959450606250},   {"MagnetHistoryItem", -3478874543481500207},
        {"NovelTheme", 3330674678180371236},         {"AreaTap", -6900055337637240940},
        {"FavoriteItem", 8773120788250692482},       {"HistoryItem", -4222060418120810312},
        {"SearchHistoryItem", 7309085037371405047},  {"CacheDataItem", -5459307920667706784},
        {"BookMarkDataItem", -9095004769581317543},  {"BookMarkItem", 6489823591617064039},
        {"NovelContentFilter", 8594938520654279393},
    };
    // The view is built from a pointer and ends before the terminating null, which therefore does
    // not enter the hash.
    for (const auto& [name, id] : schemas) EXPECT_EQ(schemaIdHash(QByteArrayView(name)), id) << name;
}
