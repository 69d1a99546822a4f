/*
 * Imports rules from web addresses, files and clipboard text, stores them, and writes them out
 * again for sharing. A loopback server plays good, broken, missing and oversized rule files, so
 * the path from fetching through decrypting and parsing to the store runs for real. Tests that
 * need no server use the RuleStore fixture directly, or no fixture at all.
 */
#include "exchange/rule_import.h"

#include "companion/rust_lib.h"
#include "exchange/rule_file.h"
#include "exchange/rule_share.h"
#include "rule_store_fixture.h"
#include "support/loopback_server.h"
#include "support/run_task.h"
#include "utils/input_limits.h"

#include <QDir>
#include <QFile>
#include <nlohmann/json.hpp>

namespace {

// The constructor registers its routes first and starts the server last. The rule files are named
// after the number of their form, from /form0.kvz to /form2.kvz, and hold the rules "one" and
// "two".
class RuleImportTest : public RuleStore {
protected:
    RuleImportTest() {
        const Json first = SiteRuleManage::sourceObject({rule("one", "一号"), rule("two", "二号")});
        for (const auto form : {RuleFile::Form::Plain, RuleFile::Form::Magic, RuleFile::Form::Header})
            serve("/form" + std::to_string(int(form)) + ".kvz", RuleFile::write(first, form));
        // An error page that carries a rule file is still an error page.
        server.routes().Get("/gone.kvz", [first](const httplib::Request&, httplib::Response& response) {
            response.status = 404;
            response.set_content(JsonText::dump(first), "application/json");
        });
        serve("/page.kvz", "<html><body>没有这个文件</body></html>");
        serve("/empty.kvz", "");
        Json partial = SiteRuleManage::sourceObject({rule("three", "三号")});
        // The bad value stands between two good rules, which shows whether an import stops there
        // or skips it: stopping leaves "three" stored and "four" not.
        partial["broken"] = "no rule";
        partial["after"] = rule("four", "四号").toJson();
        serve("/partial.kvz", QByteArray::fromStdString(JsonText::dump(partial)));
        // Past the cap, once with its length declared and once sent in chunks without one.
        serve("/huge.kvz", QByteArray(InputLimits::largestRuleData + 1, '{'));
        // Sends 1 MiB at a time without announcing a length, so the reader has to count for
        // itself. The sink's result is handed on, so a failed write ends the sending too.
        server.routes().Get("/endless.kvz", [](const httplib::Request&, httplib::Response& response) {
            response.set_chunked_content_provider("application/octet-stream",
                                                  [](size_t offset, httplib::DataSink& sink) {
                                                      if (offset > size_t(InputLimits::largestRuleData) * 2)
                                                          return false;  // the test's own bound
                                                      const std::string chunk(1 << 20, '{');
                                                      return sink.write(chunk.data(), chunk.size());
                                                  });
        });
        server.start();
    }

    // The handler keeps its own copy of the body, as it runs long after this call has returned.
    // The conversion goes by length, so zero bytes in an enciphered file survive.
    void serve(const std::string& path, const QByteArray& body) {
        server.routes().Get(path, [body](const httplib::Request&, httplib::Response& response) {
            response.set_content(body.toStdString(), "application/octet-stream");
        });
    }
    QString url(const char* path) const { return server.url(QString::fromUtf8(path)); }

    // Sorted, so that a comparison doesn't hang on the order of the store. Each stored rule must
    // have an id, because the optional is read without a check.
    static QStringList storedIds() {
        QStringList ids;
        for (const SiteRule& stored : stored()) ids << *stored.siteId;
        ids.sort();
        return ids;
    }

    LoopbackServer server;
};

}  // namespace

TEST_F(RuleImportTest, AnAddressServesARuleFileInEveryForm) {
    for (const char* path : {"/form0.kvz", "/form1.kvz", "/form2.kvz"}) {
        const std::optional<Json> value = runTask(RuleImport::fromAddress(url(path)));
        // Has to stop the test here, since the value is dereferenced in the next step.
        ASSERT_TRUE(value) << path;
        const auto rules = RuleImport::rulesOf(*value);
        ASSERT_EQ(rules.size(), 2u) << path;
        EXPECT_EQ(rules[1].siteName, QStringLiteral("二号"));
    }
    // An empty body gives no value instead of an exception, unlike an error status.
    EXPECT_FALSE(runTask(RuleImport::fromAddress(url("/empty.kvz")))) << "an answer without a body is no rule file";
}

TEST_F(RuleImportTest, OnlyWebAddressesAreFetchedAndErrorPagesFail) {
    // Other schemes and an empty address are turned down with an exception, which comes out
    // through runTask.
    for (const QString& address : {QStringLiteral("file:///etc/passwd"), QStringLiteral("ftp://127.0.0.1/a.kvz"),
                                   QStringLiteral("javascript:alert(1)"), QStringLiteral("")}) {
        EXPECT_THROW(runTask(RuleImport::fetch(address)), std::runtime_error) << address.toStdString();
    }
    try {
        // The body of this answer is a valid rule file, so only the status can make it fail.
        runTask(RuleImport::fromAddress(url("/gone.kvz")));
        ADD_FAILURE() << "a 404 answer was read";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "状态码:404");
    }
}

TEST_F(RuleImportTest, TheNetworkImportStoresWhatItFindsAndReportsTheFirstFailure) {
    LoopbackServer closed;  // a port where nobody answers any more
    closed.start();
    // The address is taken while the server is up, since its port is needed; after the stop a
    // connection to it finds no listener.
    const QString nobody = closed.url(QStringLiteral("/x.kvz"));
    closed.stop();
    const QString text = url("/form1.kvz") + QStringLiteral(" 说明\n") + url("/gone.kvz") + QStringLiteral("\n") +
                         url("/page.kvz") + QStringLiteral("\n") + url("/partial.kvz") + QStringLiteral("\n\n") +
                         nobody + QStringLiteral("\nhttps://example.org/no-rule-file.txt");
    const QStringList addresses = RuleImport::getkvzUrl(text);
    // Seven lines go in and five addresses come out: the blank line and the .txt address drop
    // away, and the note after the first address is cut off.
    ASSERT_EQ(addresses.size(), 5);

    // One failing address doesn't stop the others. The form file brings two rules and the partial
    // one brings one, while the 404, the HTML page and the closed port bring none.
    const RuleImport::Outcome outcome = runTask(RuleImport::fromAddresses(addresses, false));
    EXPECT_EQ(outcome.count, 3) << "one and two, then three: its body ends at the value that is no rule";
    ASSERT_TRUE(outcome.firstError);
    EXPECT_EQ(storedIds(), (QStringList{QStringLiteral("one"), QStringLiteral("three"), QStringLiteral("two")}));
}

TEST_F(RuleImportTest, RuleDataStopsAtItsCap) {
    // The library is set up once per process, and another test may already have done it.
    if (!RustLib::instance().isInitialised()) runTask(RustLib::instance().init());
    // Both clients meet both kinds of oversized answer, as a check of the declared length alone
    // would let the chunked one through.
    for (const bool companion : {false, true})
        for (const char* path : {"/huge.kvz", "/endless.kvz"}) {
            SCOPED_TRACE(std::string(path) + (companion ? " companion" : " platform"));
            try {
                runTask(RuleImport::fetch(url(path), companion));
                ADD_FAILURE() << "read whole";
            } catch (const std::runtime_error& error) {
                // Looks for a part of the message only, so either client may put words of its own
                // around it.
                EXPECT_NE(std::string(error.what()).find("回应超过 64 MiB"), std::string::npos) << error.what();
            }
        }
    const QString file = QDir(folders.root()).filePath(QStringLiteral("huge.kvz"));
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    // Resizing gives the file its length, one byte past the cap, without building that much data
    // in memory.
    ASSERT_TRUE(out.resize(InputLimits::largestRuleData + 1));
    out.close();
    try {
        runTask(RuleImport::fromFile(file));
        ADD_FAILURE() << "read whole";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "规则数据超过 64 MiB,已停止读取");
    }
}

TEST_F(RuleImportTest, TheCompanionClientFetchesRuleFilesToo) {
    if (!RustLib::instance().isInitialised()) runTask(RustLib::instance().init());
    const RuleImport::Outcome outcome =
        runTask(RuleImport::fromAddresses({url("/form2.kvz"), url("/form2.kvz")}, true));
    // Each file holds two rules, so counting every download would give 4.
    EXPECT_EQ(outcome.count, 2) << "an address given twice stores its rules once";
    EXPECT_FALSE(outcome.firstError);
}

// The match is greedy within a line, so two addresses on one line come out as a single string with
// the words between them. Matching minds upper and lower case, leaves the carriage return out and
// keeps duplicates. A bare "http.kvz" isn't enough to count as an address.
TEST(RuleImport, AddressesRunFromTheFirstHttpToTheLastKvzOfALine) {
    const struct {
        const char* text;
        std::vector<const char*> addresses;
    } cases[] = {
        {"", {}},
        {"没有链接", {}},
        {"http.kvz", {}},
        {"看这里 https://a.org/r.kvz 和 http://b.org/s.kvz 完", {"https://a.org/r.kvz 和 http://b.org/s.kvz"}},
        {"https://a.org/r.kvz\r\nhttps://a.org/r.kvz", {"https://a.org/r.kvz", "https://a.org/r.kvz"}},
        {"HTTPS://A.ORG/R.KVZ", {}},
        {"xhttp.kvz http://c", {}},
    };
    for (const auto& c : cases) {
        QStringList expected;
        for (const char* address : c.addresses) expected << QString::fromUtf8(address);
        EXPECT_EQ(RuleImport::getkvzUrl(QString::fromUtf8(c.text)), expected) << c.text;
    }
}

TEST_F(RuleStore, OnlyObjectsWithRulesAreRules) {
    // In the last text one value that is no object spoils the whole, although the rule before it
    // is fine.
    for (const char* text : {"[]", "{}", "1", "\"a\"", R"({"a":{"siteName":"x"},"b":[1]})"})
        EXPECT_THROW(RuleImport::rulesOf(JsonText::parse(QString::fromUtf8(text))), RuleImport::FormatError) << text;
    EXPECT_THROW(RuleImport::fromClipboard(QString()), JsonText::ParseError);
    EXPECT_THROW(RuleImport::fromClipboard(QStringLiteral("kvz")), JsonText::ParseError);
    // Text that doesn't parse throws, but valid JSON of the wrong shape, here an array, only gives
    // an empty result.
    EXPECT_FALSE(RuleImport::fromClipboard(QStringLiteral("[{\"siteName\":\"x\"}]")));
    EXPECT_TRUE(RuleImport::fromClipboard(QStringLiteral(R"({"x":{"siteName":"x"}})")));
}

TEST_F(RuleStore, AStoredSiteIdIsReplacedAndCountedOnce) {
    runTask(SiteRuleManage::update(rule("same", "旧")));
    // Of two rules with the same id in one list the later wins, and both replace the stored one.
    // The count is of distinct ids, here "same" and "other".
    const int count = runTask(RuleImport::store({rule("same", "前"), rule("same", "后"), rule("other", "另")}));
    EXPECT_EQ(count, 2);
    ASSERT_EQ(stored().size(), 2u);
    EXPECT_EQ(SiteRuleManage::collection()->whereIndexEquals("siteId", QStringLiteral("same")).front().siteName,
              QStringLiteral("后"));
    EXPECT_EQ(runTask(RuleImport::store({})), 0);
}

TEST_F(RuleStore, SharedFilesLandInTheShareFolderAndLoseNoRule) {
    // "a1" at position 0 and "a" at position 1 would both be keyed "a1".
    const std::vector<SiteRule> rules{rule("x", "a1"), rule("y", "a"), rule("z", "加密", "pw")};
    const QString many = runTask(RuleShare::write(rules, true));
    // Several rules go into a file with a fixed name; a single rule is filed under its site name.
    EXPECT_EQ(many, QDir(RuleShare::folder()).filePath(QStringLiteral("kvSource.kvz")));
    EXPECT_EQ(RuleShare::folder(), QDir(Folders::documents()).filePath(QStringLiteral("shareCache")));
    // Uses EXPECT because ASSERT returns without a value, which a lambda that returns bytes can't
    // do.
    const auto read = [](const QString& path) {
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        return file.readAll();
    };
    const QByteArray bytes = read(many);
    // The third rule has a password, which calls for the header form when the file is enciphered.
    EXPECT_EQ(RuleFile::formOf(QByteArrayView(bytes)), RuleFile::Form::Header);
    EXPECT_EQ(RuleImport::rulesOf(RuleFile::decryptRule(QByteArrayView(bytes))).size(), 3u);

    const QString one = runTask(RuleShare::write({rule("w", "../外/站:名*?")}, false));
    // Slashes, the colon, the star and the question mark each become an underscore, so the site
    // name can't lead out of the share folder. The name ".." alone gets an underscore in front,
    // hence the three dots before "kvz" below.
    EXPECT_EQ(one, QDir(RuleShare::folder()).filePath(QStringLiteral(".._外_站_名__.kvz")));
    EXPECT_EQ(RuleFile::formOf(QByteArrayView(read(one))), RuleFile::Form::Plain);
    EXPECT_EQ(runTask(RuleShare::write({rule("w", "..")}, false)),
              QDir(RuleShare::folder()).filePath(QStringLiteral("_...kvz")));

    runTask(RuleShare::write({rules[0]}, true));
    // A single rule without a password takes the magic form when enciphered.
    EXPECT_EQ(RuleFile::formOf(QByteArrayView(read(QDir(RuleShare::folder()).filePath(QStringLiteral("a1.kvz"))))),
              RuleFile::Form::Magic);
    runTask(RuleShare::write({rules[0]}, false));  // a second share replaces the first
    EXPECT_EQ(RuleFile::formOf(QByteArrayView(read(QDir(RuleShare::folder()).filePath(QStringLiteral("a1.kvz"))))),
              RuleFile::Form::Plain);
}
