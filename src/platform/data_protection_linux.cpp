// Linux: AES-256-GCM under a key kept in the key ring or, where none runs, in an owner-only file.
#include "platform/data_protection.h"

#include "platform/folders.h"

#include <openssl/evp.h>
#include <openssl/rand.h>
#include <qt6keychain/keychain.h>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QSaveFile>
#include <QTimer>
#include <mutex>

namespace {

// What follows this marker is Base64 of nonce, ciphertext and tag, in that order. unprotect cuts
// the bytes apart by these sizes, so changing one makes values already stored unreadable.
constexpr auto prefix = QLatin1String("kv1:");
constexpr int keySize = 32;
constexpr int nonceSize = 12;
constexpr int tagSize = 16;

bool& keyringEnabled() {
    static bool enabled = true;
    return enabled;
}

QByteArray randomBytes(int count) {
    QByteArray bytes(count, '\0');
    if (RAND_bytes(reinterpret_cast<unsigned char*>(bytes.data()), count) != 1) return {};
    return bytes;
}

// Runs one key-ring job to its end; a key ring that does not answer in time counts as absent.
template <class Job>
bool runJob(Job& job) {
    // The job reports through a signal, so a local event loop turns it into a plain call; other
    // events of this thread are handled meanwhile.
    QEventLoop loop;
    bool done = false;
    QObject::connect(&job, &QKeychain::Job::finished, &loop, [&] {
        done = true;
        loop.quit();
    });
    // The callers keep the job on their stack and read its result after it has finished, so it
    // must not delete itself.
    job.setAutoDelete(false);
    job.start();
    // A job may finish inside start(); quitting a loop that does not run yet has no effect, and
    // exec() would then sit out the full three seconds.
    if (!done) {
        QTimer::singleShot(3000, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return done && job.error() == QKeychain::NoError;
}

const auto service = QStringLiteral("Korvi");
const auto account = QStringLiteral("data-protection-key");

QByteArray keyFromKeyring() {
    QKeychain::ReadPasswordJob read(service);
    read.setKey(account);
    // An entry of any other length counts as no key, since AES-256 reads exactly 32 bytes from the
    // pointer it is given.
    if (runJob(read) && read.binaryData().size() == keySize) return read.binaryData();
    return {};
}

bool storeInKeyring(const QByteArray& key) {
    QKeychain::WritePasswordJob write(service);
    write.setKey(account);
    write.setBinaryData(key);
    return runJob(write);
}

QString keyFilePath() { return QDir(Folders::applicationSupport()).filePath(QStringLiteral("data-protection.key")); }

QByteArray keyFromFile() {
    QFile file(keyFilePath());
    if (!file.open(QIODevice::ReadOnly)) return {};
    const QByteArray key = file.readAll();
    return key.size() == keySize ? key : QByteArray();
}

bool storeInFile(const QByteArray& key) {
    Folders::ensurePrivate(Folders::applicationSupport());
    // The key replaces the old file only at commit(), so a write that fails halfway leaves the
    // earlier key intact.
    QSaveFile file(keyFilePath());
    if (!file.open(QIODevice::WriteOnly)) return false;
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    file.write(key);
    return file.commit();
}

// The key of this user, made on first use; the file serves only where no key ring runs.
const QByteArray& userKey() {
    static std::mutex mutex;
    static QByteArray key;
    static QString keyFolder;
    const std::lock_guard lock(mutex);
    // The cached key belongs to one support folder: when a Folders::Override moves that folder,
    // the key is looked up again. An empty key is never taken from the cache, so a failed attempt
    // is repeated at the next call.
    if (!key.isEmpty() && keyFolder == Folders::applicationSupport()) return key;
    keyFolder = Folders::applicationSupport();
    key = keyringEnabled() ? keyFromKeyring() : QByteArray();
    if (key.isEmpty()) key = keyFromFile();
    if (key.isEmpty()) {
        key = randomBytes(keySize);
        // A key that could be stored nowhere is dropped, because whatever it sealed would be lost
        // when the process ends.
        const bool kept = (keyringEnabled() && storeInKeyring(key)) || storeInFile(key);
        if (!kept) key.clear();
    }
    return key;
}

}  // namespace

namespace DataProtection {

// Takes effect at the next lookup; a key already cached stays in use.
void setKeyringEnabled(bool enabled) { keyringEnabled() = enabled; }

// Called only to fill the cache, so that later calls need no event loop while the support folder
// stays the same.
void prepare() { userKey(); }

bool isProtected(const QString& stored) { return stored.startsWith(prefix); }

QString protect(const QString& secret) {
    if (secret.isEmpty()) return secret;
    const QByteArray& key = userKey();
    // GCM must never see the same nonce twice under one key, so each call draws a new one; the
    // same secret therefore gives a different stored text each time.
    const QByteArray nonce = randomBytes(nonceSize);
    // Throwing keeps the caller from storing the secret in the clear by mistake.
    if (key.isEmpty() || nonce.isEmpty()) throw std::runtime_error("无法保护密码: 没有可用的密钥");
    const QByteArray plain = secret.toUtf8();
    // GCM ciphertext is as long as its plain text, and the tag goes behind it. An 8-byte password
    // gives 24 bytes here, 36 with the nonce, 48 Base64 characters, and 52 with the marker.
    QByteArray sealed(plain.size() + tagSize, '\0');
    EVP_CIPHER_CTX* context = EVP_CIPHER_CTX_new();
    int length = 0;
    bool ok = context && EVP_EncryptInit_ex(context, EVP_aes_256_gcm(), nullptr,
                                            reinterpret_cast<const unsigned char*>(key.constData()),
                                            reinterpret_cast<const unsigned char*>(nonce.constData())) == 1;
    ok = ok && EVP_EncryptUpdate(context, reinterpret_cast<unsigned char*>(sealed.data()), &length,
                                 reinterpret_cast<const unsigned char*>(plain.constData()), int(plain.size())) == 1;
    int tail = 0;
    ok = ok && EVP_EncryptFinal_ex(context, reinterpret_cast<unsigned char*>(sealed.data()) + length, &tail) == 1;
    // The tag exists only after the final step, so it is fetched last.
    ok = ok && EVP_CIPHER_CTX_ctrl(context, EVP_CTRL_GCM_GET_TAG, tagSize, sealed.data() + plain.size()) == 1;
    EVP_CIPHER_CTX_free(context);
    if (!ok) throw std::runtime_error("无法保护密码: 加密失败");
    return prefix + QString::fromLatin1((nonce + sealed).toBase64());
}

std::optional<QString> unprotect(const QString& stored) {
    if (!isProtected(stored)) return stored;  // kept in the clear by an earlier version
    const QByteArray raw = QByteArray::fromBase64(stored.mid(prefix.size()).toLatin1());
    // Nonce and tag alone take 28 bytes; anything shorter was cut off or damaged and could not be
    // split below.
    if (raw.size() < nonceSize + tagSize) return std::nullopt;
    const QByteArray& key = userKey();
    if (key.isEmpty()) return std::nullopt;
    const QByteArray nonce = raw.left(nonceSize);
    const QByteArray sealed = raw.mid(nonceSize, raw.size() - nonceSize - tagSize);
    QByteArray tag = raw.right(tagSize);
    QByteArray plain(sealed.size(), '\0');
    EVP_CIPHER_CTX* context = EVP_CIPHER_CTX_new();
    int length = 0;
    bool ok = context && EVP_DecryptInit_ex(context, EVP_aes_256_gcm(), nullptr,
                                            reinterpret_cast<const unsigned char*>(key.constData()),
                                            reinterpret_cast<const unsigned char*>(nonce.constData())) == 1;
    ok = ok && EVP_DecryptUpdate(context, reinterpret_cast<unsigned char*>(plain.data()), &length,
                                 reinterpret_cast<const unsigned char*>(sealed.constData()), int(sealed.size())) == 1;
    // The tag has to be set before the final step, which checks it. Until that succeeds the
    // decrypted bytes are unproven; a wrong key or one altered byte ends in nothing rather than
    // garbage.
    ok = ok && EVP_CIPHER_CTX_ctrl(context, EVP_CTRL_GCM_SET_TAG, tagSize, tag.data()) == 1;
    int tail = 0;
    ok = ok && EVP_DecryptFinal_ex(context, reinterpret_cast<unsigned char*>(plain.data()) + length, &tail) == 1;
    EVP_CIPHER_CTX_free(context);
    if (!ok) return std::nullopt;
    return QString::fromUtf8(plain);
}

}  // namespace DataProtection
