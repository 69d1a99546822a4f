#include "api/script/rsa_utils.h"

#include "utils/debug_log.h"

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>

#include <QStringList>
#include <functional>

struct RSAUtils::Key {
    EVP_PKEY* key = nullptr;
    ~Key() { EVP_PKEY_free(key); }
};

namespace {

enum class Form { RsaPublic, Public, RsaPrivate, Private };

QString opensslError() {
    const unsigned long code = ERR_get_error();
    ERR_clear_error();
    if (code == 0) return QStringLiteral("unknown error");
    char text[256];
    ERR_error_string_n(code, text, sizeof text);
    return QString::fromLatin1(text);
}

std::shared_ptr<RSAUtils::Key> parse(const QString& text, bool wantPublic) {
    const QStringList lines = text.split(u'\n');
    std::optional<Form> form;
    const QString first = lines.value(0);
    if (first == u"-----BEGIN RSA PUBLIC KEY-----") form = Form::RsaPublic;
    if (first == u"-----BEGIN PUBLIC KEY-----") form = Form::Public;
    if (first == u"-----BEGIN RSA PRIVATE KEY-----") form = Form::RsaPrivate;
    if (first == u"-----BEGIN PRIVATE KEY-----") form = Form::Private;
    if (!form) return nullptr;
    const bool isPublic = *form == Form::RsaPublic || *form == Form::Public;
    if (isPublic != wantPublic) throw RsaKeyError(wantPublic ? "需要公钥, 得到的是私钥" : "需要私钥, 得到的是公钥");
    QString body;
    qsizetype i = 0;
    while (i < lines.size() && lines[i].startsWith(QStringLiteral("-----BEGIN"))) ++i;
    for (; i < lines.size() && !lines[i].startsWith(QStringLiteral("-----END")); ++i) body += lines[i].trimmed();
    const auto decoded = QByteArray::fromBase64Encoding(body.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded) throw RsaKeyError("密钥不是有效的 Base64");
    const QByteArray& der = *decoded;
    const auto* data = reinterpret_cast<const unsigned char*>(der.constData());
    const unsigned char* cursor = data;
    EVP_PKEY* key = nullptr;
    switch (*form) {
        case Form::RsaPublic: key = d2i_PublicKey(EVP_PKEY_RSA, nullptr, &cursor, der.size()); break;
        case Form::Public: key = d2i_PUBKEY(nullptr, &cursor, der.size()); break;
        case Form::RsaPrivate: key = d2i_PrivateKey(EVP_PKEY_RSA, nullptr, &cursor, der.size()); break;
        case Form::Private: {
            PKCS8_PRIV_KEY_INFO* info = d2i_PKCS8_PRIV_KEY_INFO(nullptr, &cursor, der.size());
            if (info) key = EVP_PKCS82PKEY(info);
            PKCS8_PRIV_KEY_INFO_free(info);
            break;
        }
    }
    if (!key) throw RsaKeyError("无法读取密钥: " + opensslError().toStdString());
    if (EVP_PKEY_get_base_id(key) != EVP_PKEY_RSA) {
        EVP_PKEY_free(key);
        throw RsaKeyError("不是 RSA 密钥");
    }
    auto out = std::make_shared<RSAUtils::Key>();
    out->key = key;
    return out;
}

class Failure : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// One block through one EVP operation.
using BlockOp = std::function<QByteArray(EVP_PKEY*, const QByteArray&)>;

QByteArray run(EVP_PKEY* key, const QByteArray& block, int (*init)(EVP_PKEY_CTX*),
               int (*op)(EVP_PKEY_CTX*, unsigned char*, size_t*, const unsigned char*, size_t), int padding) {
    EVP_PKEY_CTX* context = EVP_PKEY_CTX_new(key, nullptr);
    if (!context) throw Failure(opensslError().toStdString());
    const std::unique_ptr<EVP_PKEY_CTX, decltype(&EVP_PKEY_CTX_free)> guard(context, EVP_PKEY_CTX_free);
    if (init(context) <= 0 || EVP_PKEY_CTX_set_rsa_padding(context, padding) <= 0)
        throw Failure(opensslError().toStdString());
    const auto* input = reinterpret_cast<const unsigned char*>(block.constData());
    size_t length = 0;
    if (op(context, nullptr, &length, input, size_t(block.size())) <= 0) throw Failure(opensslError().toStdString());
    QByteArray out(qsizetype(length), Qt::Uninitialized);
    if (op(context, reinterpret_cast<unsigned char*>(out.data()), &length, input, size_t(block.size())) <= 0)
        throw Failure(opensslError().toStdString());
    out.resize(qsizetype(length));
    return out;
}

QByteArray sha1(const QByteArray& data) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(data.constData(), size_t(data.size()), digest, &length, EVP_sha1(), nullptr);
    return QByteArray(reinterpret_cast<const char*>(digest), qsizetype(length));
}

QByteArray mgf1(const QByteArray& seed, qsizetype length) {
    QByteArray mask;
    for (std::uint32_t counter = 0; mask.size() < length; ++counter) {
        QByteArray input = seed;
        for (int shift = 24; shift >= 0; shift -= 8) input += char((counter >> shift) & 0xff);
        mask += sha1(input);
    }
    return mask.left(length);
}

// RFC 8017 EME-OAEP decoding with SHA-1 and an empty label, over a raw RSA result of k bytes.
QByteArray oaepDecode(const QByteArray& encoded, qsizetype k) {
    const qsizetype h = 20;
    QByteArray em = QByteArray(k - encoded.size(), '\0') + encoded;
    if (k < 2 * h + 2 || em[0] != '\0') throw Failure("OAEP decoding error");
    const QByteArray maskedSeed = em.mid(1, h);
    const QByteArray maskedDb = em.mid(1 + h);
    QByteArray seed = maskedSeed;
    const QByteArray seedMask = mgf1(maskedDb, h);
    for (qsizetype i = 0; i < h; ++i) seed[i] = char(seed[i] ^ seedMask[i]);
    QByteArray db = maskedDb;
    const QByteArray dbMask = mgf1(seed, db.size());
    for (qsizetype i = 0; i < db.size(); ++i) db[i] = char(db[i] ^ dbMask[i]);
    if (db.left(h) != sha1(QByteArray())) throw Failure("OAEP decoding error");
    qsizetype i = h;
    while (i < db.size() && db[i] == '\0') ++i;
    if (i >= db.size() || db[i] != '\x01') throw Failure("OAEP decoding error");
    return db.mid(i + 1);
}

// Splits the input into blocks of k - 11 bytes (encrypting) or k bytes (decrypting).
QByteArray doFinal(bool encrypting, const QByteArray& input, EVP_PKEY* key, const BlockOp& cipher) {
    const qsizetype k = (EVP_PKEY_get_bits(key) + 7) / 8;
    const qsizetype blockLength = encrypting ? k - 11 : k;
    QByteArray out;
    for (qsizetype offset = 0; offset < input.size(); offset += blockLength) {
        try {
            out += cipher(key, input.mid(offset, std::min(blockLength, input.size() - offset)));
        } catch (const Failure& failure) {
            throw Failure(QStringLiteral("RSA %1失败，块偏移 %2 处数据异常: %3")
                              .arg(encrypting ? QStringLiteral("加密") : QStringLiteral("解密"))
                              .arg(offset)
                              .arg(QString::fromUtf8(failure.what()))
                              .toStdString());
        }
    }
    return out;
}

std::optional<QByteArray> guarded(const char* name, const std::shared_ptr<RSAUtils::Key>& key, bool encrypting,
                                  const QByteArray& input, const BlockOp& cipher) {
    try {
        if (!key) throw Failure("密钥为空");
        return doFinal(encrypting, input, key->key, cipher);
    } catch (const std::exception& failure) {
        debugLog().addError(
            QStringLiteral("[%1] error:%2").arg(QLatin1StringView(name), QString::fromUtf8(failure.what())));
        return std::nullopt;
    }
}

QString armour(const QString& text, const char* label) {
    const QString name = QLatin1StringView(label);
    const QStringList lines = text.split(u'\n');
    QString out = text;
    if (!lines.first().contains(name)) out = QStringLiteral("-----BEGIN %1-----\n").arg(name) + out;
    if (!lines.last().contains(name)) out += QStringLiteral("\n-----END %1-----").arg(name);
    return out;
}

}  // namespace

RSAUtils::RSAUtils(const std::optional<QString>& publicKeyText, const std::optional<QString>& privateKeyText) {
    if (publicKeyText) _public = parse(*publicKeyText, true);
    if (privateKeyText) _private = parse(*privateKeyText, false);
}

RSAUtils::~RSAUtils() = default;

std::optional<QByteArray> RSAUtils::encryptByPublicKey(const QByteArray& bytes) const {
    return guarded("encryptByPublicKey", _public, true, bytes, [](EVP_PKEY* key, const QByteArray& block) {
        return run(key, block, EVP_PKEY_encrypt_init, EVP_PKEY_encrypt, RSA_PKCS1_PADDING);
    });
}

std::optional<QByteArray> RSAUtils::decryptByPrivateKey(const QByteArray& bytes) const {
    return guarded("decryptByPrivateKey", _private, false, bytes, [](EVP_PKEY* key, const QByteArray& block) {
        return run(key, block, EVP_PKEY_decrypt_init, EVP_PKEY_decrypt, RSA_PKCS1_PADDING);
    });
}

std::optional<QByteArray> RSAUtils::encryptByPrivateKey(const QByteArray& bytes) const {
    // A private-key "signature" without a digest is PKCS #1 block type 1 over the block itself.
    return guarded("encryptByPrivateKey", _private, true, bytes, [](EVP_PKEY* key, const QByteArray& block) {
        return run(key, block, EVP_PKEY_sign_init, EVP_PKEY_sign, RSA_PKCS1_PADDING);
    });
}

std::optional<QByteArray> RSAUtils::decryptByPublicKey(const QByteArray& bytes,
                                                       const std::optional<QString>& algorithm) const {
    const QString name = algorithm.value_or(QStringLiteral("RSA/PKCS1"));
    return guarded("decryptByPublicKey", _public, false, bytes, [name](EVP_PKEY* key, const QByteArray& block) {
        if (name == u"RSA/PKCS1")
            return run(key, block, EVP_PKEY_verify_recover_init, EVP_PKEY_verify_recover, RSA_PKCS1_PADDING);
        if (name == u"RSA")
            return run(key, block, EVP_PKEY_verify_recover_init, EVP_PKEY_verify_recover, RSA_NO_PADDING);
        if (name == u"RSA/OAEP")
            return oaepDecode(run(key, block, EVP_PKEY_verify_recover_init, EVP_PKEY_verify_recover, RSA_NO_PADDING),
                              (EVP_PKEY_get_bits(key) + 7) / 8);
        throw Failure("不支持的算法 " + name.toStdString());
    });
}

QString RSAUtils::fixPublicKey(const QString& text) { return armour(text, "PUBLIC KEY"); }
QString RSAUtils::fixPrivateKey(const QString& text) { return armour(text, "PRIVATE KEY"); }
