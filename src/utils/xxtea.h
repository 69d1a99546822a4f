// XXTEA (Corrected Block TEA) with the length word that locked rules and rule files carry.
#pragma once
#include <QByteArray>
#include <QByteArrayView>
#include <stdexcept>

namespace Xxtea {

class Error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Packs the plaintext into words plus one word holding its length, then enciphers.
// The key's first 16 bytes are used, zero-padded when shorter.
QByteArray encrypt(QByteArrayView plain, QByteArrayView key);

// Reverses encrypt(); throws Error when the length word does not fit the data.
// An empty ciphertext gives an empty plaintext.
QByteArray decrypt(QByteArrayView cipher, QByteArrayView key);

}  // namespace Xxtea
