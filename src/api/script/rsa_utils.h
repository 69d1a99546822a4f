// RSA with keys from PEM text: PKCS #1 v1.5 block by block, and for public-key decryption raw RSA or OAEP.
#pragma once
#include <QByteArray>
#include <QString>
#include <memory>
#include <optional>
#include <stdexcept>

// A key text that is recognised but cannot be read.
class RsaKeyError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class RSAUtils {
public:
    // A text whose first line is no known PEM armour gives no key; a malformed one throws RsaKeyError.
    RSAUtils(const std::optional<QString>& publicKeyText, const std::optional<QString>& privateKeyText);
    ~RSAUtils();

    // Each answers nothing on failure, after writing it to the debug log's errors.
    std::optional<QByteArray> encryptByPublicKey(const QByteArray& bytes) const;
    std::optional<QByteArray> decryptByPrivateKey(const QByteArray& bytes) const;
    std::optional<QByteArray> encryptByPrivateKey(const QByteArray& bytes) const;
    // "RSA", "RSA/PKCS1" (when absent) or "RSA/OAEP" (SHA-1).
    std::optional<QByteArray> decryptByPublicKey(const QByteArray& bytes,
                                                 const std::optional<QString>& algorithm = std::nullopt) const;

    // Put the PEM armour around a bare key: X.509 for public keys, PKCS #8 for private keys.
    static QString fixPublicKey(const QString& text);
    static QString fixPrivateKey(const QString& text);

    struct Key;

private:
    std::shared_ptr<Key> _public;
    std::shared_ptr<Key> _private;
};
