// RSA against the openssl command, both ways, on keys it makes in a scratch folder.
#include "api/script/rsa_utils.h"
#include "utils/debug_log.h"

#include "script_support.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

namespace {

// Fixture whose tests share one scratch folder of keys. One 1024-bit key is written in four forms,
// so the same pair can be read through different PEM headers.
class Rsa : public ::testing::Test {
protected:
    // The folder comes first because openssl() runs inside it, and key.pem comes before the three
    // files derived from it.
    static void SetUpTestSuite() {
        folder = new QTemporaryDir;
        openssl({"genrsa", "-out", "key.pem", "1024"});
        openssl({"rsa", "-in", "key.pem", "-pubout", "-out", "pub.pem"});
        // "-traditional" writes the PKCS #1 private form and "-RSAPublicKey_out" below the PKCS #1
        // public form.
        openssl({"rsa", "-in", "key.pem", "-traditional", "-out", "rsa_key.pem"});
        openssl({"rsa", "-in", "key.pem", "-RSAPublicKey_out", "-out", "rsa_pub.pem"});
    }
    static void TearDownTestSuite() { delete folder; }

    static QString path(const char* name) { return QDir(folder->path()).filePath(QString::fromUtf8(name)); }
    // Trimming drops the final line end, so that splitting the text at line ends leaves the
    // closing armour line as the last element. The tests that strip the armour rely on this.
    static QString file(const char* name) {
        QFile in(path(name));
        EXPECT_TRUE(in.open(QIODevice::ReadOnly));
        return QString::fromLatin1(in.readAll()).trimmed();
    }
    // Runs openssl in the scratch folder, with `input` on its standard input; returns its output.
    static QByteArray openssl(const std::vector<const char*>& words, const QByteArray& input = {}) {
        QStringList arguments;
        for (const char* word : words) arguments << QString::fromUtf8(word);
        QProcess process;
        process.setWorkingDirectory(folder->path());
        process.start(QStringLiteral("openssl"), arguments);
        process.write(input);
        // Closing standard input tells openssl that the data has ended; a command reading from it
        // would otherwise wait until the time limit.
        process.closeWriteChannel();
        EXPECT_TRUE(process.waitForFinished(30000));
        EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
        return process.readAllStandardOutput();
    }
    // One pkeyutl or rsautl run handles a single RSA block, so longer data is cut and the outputs
    // are joined. The last piece may be shorter: 203 bytes cut at 117 give 117 and 86.
    static QByteArray eachBlock(const QByteArray& data, qsizetype size, const std::vector<const char*>& arguments) {
        QByteArray out;
        for (qsizetype at = 0; at < data.size(); at += size) out += openssl(arguments, data.mid(at, size));
        return out;
    }

    static inline QTemporaryDir* folder = nullptr;
    // 200 bytes and a three-byte UTF-8 character make 203, more than one block can hold. PKCS #1
    // v1.5 padding takes at least 11 of the 128 bytes, which leaves 117.
    const QByteArray plain = QByteArray(200, 'x') + "尾";
};

}  // namespace

// This padding holds random bytes, so two encryptions of one text differ and cannot be compared.
// Each side therefore opens what the other sealed.
TEST_F(Rsa, PublicEncryptionOpensWithOpensslAndTheReverse) {
    const RSAUtils ours(file("pub.pem"), file("key.pem"));
    const auto sealed = ours.encryptByPublicKey(plain);
    ASSERT_TRUE(sealed);
    EXPECT_EQ(sealed->size(), 256);  // two blocks of 117 and 86 bytes in, 128 bytes each out
    EXPECT_EQ(eachBlock(*sealed, 128, {"pkeyutl", "-decrypt", "-inkey", "key.pem"}), plain);

    const QByteArray theirs = eachBlock(plain, 117, {"pkeyutl", "-encrypt", "-pubin", "-inkey", "pub.pem"});
    EXPECT_EQ(ours.decryptByPrivateKey(theirs), plain);
    // The PKCS #1 forms read the same.
    EXPECT_EQ(RSAUtils(file("rsa_pub.pem"), file("rsa_key.pem")).decryptByPrivateKey(theirs), plain);
}

TEST_F(Rsa, PrivateEncryptionIsASignatureBlockBothWays) {
    const RSAUtils ours(file("pub.pem"), file("key.pem"));
    const auto signedBlocks = ours.encryptByPrivateKey(plain);
    ASSERT_TRUE(signedBlocks);
    // "-verifyrecover" returns the data held in the signature block, where a plain verification
    // would answer yes or no.
    EXPECT_EQ(eachBlock(*signedBlocks, 128, {"pkeyutl", "-verifyrecover", "-pubin", "-inkey", "pub.pem"}), plain);

    const QByteArray theirs = eachBlock(plain, 117, {"rsautl", "-sign", "-inkey", "key.pem"});
    EXPECT_EQ(ours.decryptByPublicKey(theirs), plain);
    EXPECT_EQ(ours.decryptByPublicKey(theirs, QStringLiteral("RSA/PKCS1")), plain);

    // An OAEP block raised to the private exponent, as a site would make it, opens with "RSA/OAEP".
    const QByteArray short_ = "secret";
    // Three commands build the block: encrypting with OAEP, undoing the public exponent without
    // removing the padding, then raising the 128 encoded bytes to the private exponent.
    const QByteArray oaep =
        openssl({"pkeyutl", "-encrypt", "-pubin", "-inkey", "pub.pem", "-pkeyopt", "rsa_padding_mode:oaep"}, short_);
    const QByteArray encoded =
        openssl({"pkeyutl", "-decrypt", "-inkey", "key.pem", "-pkeyopt", "rsa_padding_mode:none"}, oaep);
    const QByteArray raised = openssl({"rsautl", "-sign", "-raw", "-inkey", "key.pem"}, encoded);
    EXPECT_EQ(ours.decryptByPublicKey(raised, QStringLiteral("RSA/OAEP")), short_);
    // Plain "RSA" removes no padding, so the answer is the whole encoded block and not the six
    // bytes of "secret".
    EXPECT_EQ(ours.decryptByPublicKey(raised, QStringLiteral("RSA")), encoded);
}

TEST_F(Rsa, KeyTextsAndFailures) {
    // A bare Base64 key gets its armour.
    QStringList bare = file("pub.pem").split(u'\n');
    // Drops the first and last lines, the armour, and keeps the Base64 between them.
    bare = bare.mid(1, bare.size() - 2);
    const QString fixed = RSAUtils::fixPublicKey(bare.join(u'\n'));
    EXPECT_TRUE(fixed.startsWith(QStringLiteral("-----BEGIN PUBLIC KEY-----\n")));
    EXPECT_TRUE(RSAUtils(fixed, std::nullopt).encryptByPublicKey("a"));
    // A key that already has its armour comes back unchanged.
    EXPECT_EQ(RSAUtils::fixPrivateKey(file("rsa_key.pem")), file("rsa_key.pem"));

    // Emptied first, so that the indices checked below count the errors of this test from 0.
    debugLog().clear();
    debugLog().open = true;
    // Windows line ends on the armour: no key, a logged error, nothing answered.
    QString crlf = file("pub.pem");
    crlf.replace(u'\n', QStringLiteral("\r\n"));
    EXPECT_FALSE(RSAUtils(crlf, std::nullopt).encryptByPublicKey("a"));
    // The wrong private key.
    const auto sealed = RSAUtils(file("pub.pem"), std::nullopt).encryptByPublicKey("a");
    openssl({"genrsa", "-out", "other.pem", "1024"});
    EXPECT_FALSE(RSAUtils(std::nullopt, file("other.pem")).decryptByPrivateKey(*sealed));
    // An unknown transformation name is answered like a wrong key: no value and a logged error.
    EXPECT_FALSE(RSAUtils(file("pub.pem"), std::nullopt).decryptByPublicKey(*sealed, QStringLiteral("RSA/X")));
    debugLog().open = false;
    // Three of the calls above fail, and each leaves one entry, in call order; the sealing that
    // succeeds leaves none.
    ASSERT_EQ(debugLog().errors.size(), 3);
    EXPECT_TRUE(debugLog().errors[0].text.startsWith(QStringLiteral("[encryptByPublicKey] error:")));
    EXPECT_TRUE(debugLog().errors[1].text.startsWith(
        QStringLiteral("[decryptByPrivateKey] error:RSA 解密失败，块偏移 0 处数据异常: ")));
    EXPECT_TRUE(debugLog().errors[2].text.startsWith(QStringLiteral("[decryptByPublicKey] error:")));

    // A recognised key that does not read fails the construction.
    EXPECT_THROW(RSAUtils(QStringLiteral("-----BEGIN PUBLIC KEY-----\n!!!\n-----END PUBLIC KEY-----"), std::nullopt),
                 RsaKeyError);
    // A private key given as the public one has a known armour but the wrong kind, so the
    // constructor throws. The Windows line ends above differ: that construction passes and the
    // encryption answers nothing.
    EXPECT_THROW(RSAUtils(file("key.pem"), std::nullopt), RsaKeyError);
}

TEST_F(Rsa, ScriptsEncryptWithBareKeysAndGetNullForTheWrongKey) {
    KorviJsEngine engine(testSite());
    openssl({"genrsa", "-out", "wrong.pem", "1024"});
    QStringList bare = file("pub.pem").split(u'\n');
    bare = bare.mid(1, bare.size() - 2);
    // dumpQ turns each key into a quoted literal with its line ends escaped, so it can stand in
    // the script as it is. %1 is the bare public key, %2 the right private key and %3 the wrong
    // one; %1 and %2 are used more than once.
    const QString code =
        QStringLiteral(
            "const sealed = tools.rsaEncrypt('中文 text', %1);"
            "return [tools.rsaDecrypt(sealed, %2), tools.rsaDecrypt(sealed, %3),"
            "        tools.rsaDecryptWithPublic(tools.rsaEncryptWithPrivate('签名', %2), %1, RSAPadding.PKCS1)]")
            .arg(JsonText::dumpQ(Json(bare.join(u'\n').toStdString())),
                 JsonText::dumpQ(Json(file("key.pem").toStdString())),
                 JsonText::dumpQ(Json(file("wrong.pem").toStdString())));
    // The wrong key gives null in the script and throws nothing, so the values beside it still
    // arrive.
    EXPECT_EQ(runTask(engine.evaluate(code)), Json::parse(R"(["中文 text",null,"签名"])"));
}
