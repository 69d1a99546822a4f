/*
 * Writes one rule source in the plain, magic and header forms and reads it back, checks which form
 * is chosen for a file, and feeds the reader damaged data. The cases share source(), which holds
 * one open and one locked rule, because the lock decides both the stored entry and the form of a
 * shared file.
 */
#include "exchange/rule_file.h"

#include "database/site_rule_manage.h"
#include "utils/build_settings.h"
#include "utils/xxtea.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace {

// Each key is the site name followed by the rule's position, which gives "测试站0" and "加密站1". The
// password makes the second rule a locked one, stored with an "encrypt" entry.
Json source() {
    SiteRule plain = SiteRule::create({.siteName = QStringLiteral("测试站"), .siteId = QStringLiteral("a")});
    SiteRule locked = SiteRule::create({.siteName = QStringLiteral("加密站"), .siteId = QStringLiteral("b")});
    locked.passWord = QStringLiteral("secret");
    return SiteRuleManage::sourceObject({plain, locked});
}

}  // namespace

TEST(RuleFile, EveryFormReadsBackToTheSameSource) {
    const Json written = source();
    const struct {
        RuleFile::Form form;
        QByteArray lead;
    } cases[] = {
        {RuleFile::Form::Plain, QByteArray("{")},
        {RuleFile::Form::Magic, QByteArray("\xFF\x80\x40\x20\x10\x08\x04")},
        {RuleFile::Form::Header, QByteArray("@header:v1")},
    };
    for (const auto& c : cases) {
        const QByteArray bytes = RuleFile::write(written, c.form);
        EXPECT_TRUE(bytes.startsWith(c.lead)) << int(c.form);
        EXPECT_EQ(RuleFile::formOf(QByteArrayView(bytes)), c.form);
        const Json read = RuleFile::decryptRule(QByteArrayView(bytes));
        EXPECT_EQ(read, written) << int(c.form);
        // Guards the order of the rules: an object sorted by key would begin with "加密站1", whose
        // first UTF-8 byte is E5 against E6.
        EXPECT_EQ(read.begin().key(), "测试站0");
        EXPECT_TRUE(read["加密站1"].contains("encrypt")) << "a locked rule stays locked in every form";
    }
}

TEST(RuleFile, SharedFilesAreEncipheredInTheHeaderFormOnlyWhenARuleIsLocked) {
    const Json withLocked = source();
    Json open = withLocked;
    open.erase("加密站1");
    EXPECT_EQ(RuleFile::formFor(withLocked, true), RuleFile::Form::Header);
    EXPECT_EQ(RuleFile::formFor(open, true), RuleFile::Form::Magic);
    // Without enciphering, the locked rule makes no difference to the form of the file.
    EXPECT_EQ(RuleFile::formFor(withLocked, false), RuleFile::Form::Plain);
}

TEST(RuleFile, WrongEmptyAndCutDataFailWithAReason) {
    const QByteArray magic = RuleFile::write(source(), RuleFile::Form::Magic);
    const QByteArray header = RuleFile::write(source(), RuleFile::Form::Header);
    const QByteArray plainText = QByteArray::fromStdString(JsonText::dump(source()));
    // Built by hand, with an intact header and whole ciphertext, so the key alone is what makes it
    // unreadable.
    const QByteArray underKeyA =
        "@header:v1" + Xxtea::encrypt(QByteArrayView(plainText), QByteArrayView(BuildSettings::ruleKeyA));
    // The cuts are chosen by size: 7 bytes are exactly the magic lead, and 4 bytes are one cipher
    // word, so that case keeps a length of whole words.
    const struct {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"empty", {}},
        {"valid JSON, but shorter than 10 bytes", "{\"a\":{}}"},
        {"the magic alone", magic.left(7)},
        {"a header without ciphertext", "@header:v1"},
        {"magic form cut short", magic.left(magic.size() - 3)},
        {"header form cut by a word", header.left(header.size() - 4)},
        {"header form under the other key", underKeyA},
        {"plain text that is no JSON", "<html><body>404</body></html>"},
        {"malformed UTF-8", "{\"a\":\"\xC3\x28\xFF\xFE\"}"},
    };
    // Any standard exception will do, provided its text isn't empty, since the reason is what a
    // user gets to see.
    for (const auto& c : cases) {
        try {
            RuleFile::decryptRule(QByteArrayView(c.bytes));
            ADD_FAILURE() << c.name << " was read";
        } catch (const std::exception& error) {
            EXPECT_STRNE(error.what(), "") << c.name;
        }
    }
}
