#include "api/script/script_bridge.h"

#include "api/analyzer/analyzer_selector.h"
#include "api/rule_host.h"
#include "api/rule_value.h"
#include "api/script/rsa_utils.h"
#include "companion/rust_api.h"
#include "database/cache_data_item.h"
#include "http/cookie_jar.h"
#include "http/http_client.h"
#include "utils/clock.h"
#include "utils/input_limits.h"
#include "utils/toast.h"

#include <qcoro/qcorotimer.h>
#include <zip.h>
#include <nlohmann/json.hpp>

#include <QStringDecoder>
#include <chrono>
#include <stdexcept>

namespace ScriptBridge {

namespace {

class CommandError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

const QString badAddress = QStringLiteral("url错误,请提供http链接");

bool browserOpen = false;

Json argument(const Json& message, size_t index) {
    return message.is_array() && index < message.size() ? message[index] : Json();
}

QString text(const Json& message, size_t index, const char* command) {
    const Json value = argument(message, index);
    if (!value.is_string())
        throw CommandError(std::string(command) + ": 第 " + std::to_string(index) + " 个参数须为文本");
    return QString::fromStdString(value.get<std::string>());
}

std::optional<QString> optionalText(const Json& message, size_t index) {
    const Json value = argument(message, index);
    if (!value.is_string()) return std::nullopt;
    return QString::fromStdString(value.get<std::string>());
}

Json textJson(const QString& value) { return Json(value.toStdString()); }

QString strictUtf8(const QByteArray& bytes) {
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString out = decoder(bytes);
    if (decoder.hasError()) throw CommandError("解密结果不是有效的 UTF-8");
    return out;
}

QByteArray base64(const QString& value) {
    const auto decoded = QByteArray::fromBase64Encoding(value.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded) throw CommandError("不是有效的 Base64");
    return *decoded;
}

Json optionalBytes(const std::optional<QByteArray>& bytes, bool asBase64) {
    if (!bytes) return nullptr;
    return asBase64 ? textJson(QString::fromLatin1(bytes->toBase64())) : textJson(strictUtf8(*bytes));
}

Json rsa(const QString& command, const Json& message) {
    const QString body = text(message, 1, "rsa");
    const QString key = text(message, 2, "rsa");
    if (command == u"rsaEncrypt")
        return optionalBytes(RSAUtils(RSAUtils::fixPublicKey(key), std::nullopt).encryptByPublicKey(body.toUtf8()),
                             true);
    if (command == u"rsaDecrypt")
        return optionalBytes(RSAUtils(std::nullopt, RSAUtils::fixPrivateKey(key)).decryptByPrivateKey(base64(body)),
                             false);
    if (command == u"rsaEncryptWithPrivate")
        return optionalBytes(RSAUtils(std::nullopt, RSAUtils::fixPrivateKey(key)).encryptByPrivateKey(body.toUtf8()),
                             true);
    return optionalBytes(
        RSAUtils(RSAUtils::fixPublicKey(key), std::nullopt).decryptByPublicKey(base64(body), optionalText(message, 3)),
        false);
}

QByteArray bytesOf(const Json& value) {
    QByteArray bytes;
    if (value.is_binary()) {
        for (const auto byte : value.get_binary()) bytes += char(byte);
    } else if (value.is_array()) {
        for (const Json& element : value) {
            if (!element.is_number_integer()) throw CommandError("zipDecode: 字节须为整数");
            bytes += char(element.get<std::int64_t>() & 0xff);
        }
    } else {
        throw CommandError("zipDecode: 第 1 个参数须为字节数组");
    }
    return bytes;
}

// An archive opened from a script's bytes, decrypted with the password when one is given.
class ScriptArchive {
public:
    ScriptArchive(const QByteArray& bytes, const std::optional<QString>& password) : _bytes(bytes) {
        zip_error_t error;
        zip_error_init(&error);
        zip_source_t* source = zip_source_buffer_create(_bytes.constData(), zip_uint64_t(_bytes.size()), 0, &error);
        _archive = source ? zip_open_from_source(source, ZIP_RDONLY, &error) : nullptr;
        if (!_archive) {
            const std::string why = zip_error_strerror(&error);
            if (source) zip_source_free(source);
            zip_error_fini(&error);
            throw CommandError("压缩包无法读取: " + why);
        }
        zip_error_fini(&error);
        if (password) zip_set_default_password(_archive, password->toUtf8().constData());
    }
    ~ScriptArchive() { zip_discard(_archive); }
    ScriptArchive(const ScriptArchive&) = delete;
    ScriptArchive& operator=(const ScriptArchive&) = delete;

    // Names and kinds in archive order, read from the directory alone: a damaged entry costs nothing here.
    Json listing() const {
        Json entries = Json::array();
        const zip_int64_t count = zip_get_num_entries(_archive, 0);
        for (zip_int64_t i = 0; i < count; ++i) {
            const char* name = zip_get_name(_archive, zip_uint64_t(i), 0);
            if (!name) continue;
            const std::string text = name;
            Json entry = Json::object();
            entry["name"] = text;
            entry["isFile"] = text.empty() || text.back() != '/';
            entry["index"] = i;
            entries.push_back(std::move(entry));
        }
        return entries;
    }

    // One entry's content, no larger than an entry of a backup may be.
    Json content(zip_int64_t index) const {
        zip_stat_t stat;
        if (index < 0 || zip_stat_index(_archive, zip_uint64_t(index), 0, &stat) != 0)
            throw CommandError("压缩包条目无法读取: " + std::string(zip_strerror(_archive)));
        if (!(stat.valid & ZIP_STAT_SIZE) || stat.size > InputLimits::largestArchiveEntry)
            throw CommandError("压缩包条目过大");
        const std::unique_ptr<zip_file_t, decltype(&zip_fclose)> file(zip_fopen_index(_archive, zip_uint64_t(index), 0),
                                                                      &zip_fclose);
        if (!file) throw CommandError("压缩包条目无法读取: " + std::string(zip_strerror(_archive)));
        std::vector<std::uint8_t> bytes(stat.size);
        zip_uint64_t got = 0;
        while (got < stat.size) {
            const zip_int64_t n = zip_fread(file.get(), bytes.data() + got, stat.size - got);
            if (n <= 0) throw CommandError("压缩包条目无法解压");
            got += zip_uint64_t(n);
        }
        // Reading on to the end checks the entry's checksum, and finds an entry longer than it claims.
        std::uint8_t more = 0;
        if (zip_fread(file.get(), &more, 1) != 0) throw CommandError("压缩包条目无法解压");
        return Json::binary(std::move(bytes));
    }

private:
    QByteArray _bytes;  // the source reads from these
    zip_t* _archive = nullptr;
};

// The listing, or with an entry's index (the prelude's second call) the content of that one entry.
Json zipDecode(const Json& message) {
    const ScriptArchive archive(bytesOf(argument(message, 1)), optionalText(message, 3));
    const Json index = argument(message, 4);
    if (index.is_number_integer()) return archive.content(index.get<zip_int64_t>());
    return archive.listing();
}

// Before start-up made the jar there are no cookies.
std::vector<MyCookie> hostCookies(const QString& url) {
    const CookieJar* jar = HttpClient::cookieJar();
    return jar ? jar->hostCookies(QUrl(url)) : std::vector<MyCookie>{};
}

Json cookieList(const QString& url) {
    Json list = Json::array();
    for (const MyCookie& cookie : hostCookies(url)) list.push_back(cookie.toString().toStdString());
    return list;
}

Json responseJson(const HostResponse& response) {
    Json out = Json::object();
    out["body"] = response.body.toStdString();
    out["bytes"] = Json::binary(std::vector<std::uint8_t>(response.bytes.begin(), response.bytes.end()));
    out["statusCode"] = response.statusCode;
    Json headers = Json::object();
    for (const auto& [name, value] : response.headers) headers[name.toStdString()] = value.toStdString();
    out["headers"] = std::move(headers);
    return out;
}

struct BrowserFlag {
    BrowserFlag() { browserOpen = true; }
    ~BrowserFlag() { browserOpen = false; }
};

}  // namespace

Task<Json> dispatch(SiteRule site, Json message) {
    const Json name = argument(message, 0);
    const QString command = name.is_string() ? QString::fromStdString(name.get<std::string>()) : QString();

    if (command == u"t2s" || command == u"s2t")
        co_return textJson(RustApi::convText(text(message, 1, "t2s"),
                                             command == u"s2t" ? RustApi::ConvType::zhTw : RustApi::ConvType::zhCn));
    if (command == u"toast") {
        const Json value = argument(message, 1);
        if (!value.is_null()) Utils::toast(RuleValue::textOf(value));
        co_return Json();
    }
    if (command == u"cookie::getCookie") co_return cookieList(text(message, 1, "getCookie"));
    if (command == u"cookie::getCookieByKey") {
        const QString key = text(message, 2, "getCookieByKey");
        QStringList found;
        for (const MyCookie& cookie : hostCookies(text(message, 1, "getCookieByKey")))
            if (cookie.name == key) found << cookie.toString();
        co_return textJson(found.join(QStringLiteral("; ")));
    }
    if (command == u"cookie::removeCookie") {
        if (CookieJar* jar = HttpClient::cookieJar()) jar->deleteHostCookies(QUrl(text(message, 1, "removeCookie")));
        co_return Json();
    }
    if (command == u"sleep") {
        const Json seconds = argument(message, 1);
        if (!seconds.is_number_integer() ||
            (seconds.is_number_unsigned() && seconds.get<std::uint64_t>() > INT64_MAX) ||
            seconds.get<std::int64_t>() < 0)
            throw CommandError("sleep: 参数须为整数秒");
        // A timer holds at most about 24 days: a longer wait is taken a day at a time.
        constexpr std::int64_t day = 24 * 60 * 60;
        std::int64_t left = seconds.get<std::int64_t>();
        do {
            const std::int64_t step = std::min(left, day);
            co_await QCoro::sleepFor(std::chrono::seconds(step));
            left -= step;
        } while (left > 0);
        co_return Json();
    }
    if (command == u"getVerificationCode") {
        const auto image = optionalText(message, 1);
        if (!image || image->isEmpty()) throw CommandError(badAddress.toStdString());
        co_return co_await RuleHost::current().verificationCode(
            site, *image, optionalText(message, 2).value_or(QStringLiteral("输入验证码")));
    }
    if (command == u"startBrowser") {
        const auto url = optionalText(message, 1);
        if (!url || url->isEmpty()) throw CommandError(badAddress.toStdString());
        if (browserOpen) throw CommandError("已经打开了一个,请等待完成");
        const BrowserFlag open;
        co_return co_await RuleHost::current().browser(site, *url, optionalText(message, 2).value_or(QString()));
    }
    if (command == u"zipDecode") co_return zipDecode(message);
    if (command == u"httpRequest")
        co_return responseJson(co_await RuleHost::current().httpRequest(site, argument(message, 1)));
    if (command == u"xpathSelector" || command == u"cssSelector") {
        const auto kind = command == u"cssSelector" ? AnalyzerSelector::Kind::Css : AnalyzerSelector::Kind::XPath;
        Json list = Json::array();
        for (const QString& found :
             AnalyzerSelector::selectOnce(kind, text(message, 1, "selector"), text(message, 2, "selector")))
            list.push_back(found.toStdString());
        co_return list;
    }
    if (command == u"httpServer") {
        const QString content = optionalText(message, 1).value_or(QStringLiteral("httpServer Runing!"));
        const QString suffix = optionalText(message, 2).value_or(QString()).trimmed();
        if (content.isEmpty()) co_return Json();
        co_return textJson(
            co_await RuleHost::current().serveText(content, suffix.isEmpty() ? QStringLiteral("m3u8") : suffix));
    }
    if (command == u"rsaEncrypt" || command == u"rsaDecrypt" || command == u"rsaEncryptWithPrivate" ||
        command == u"rsaDecryptWithPublic")
        co_return rsa(command, message);
    if (command == u"getCache") {
        const QString key = text(message, 1, "getCache");
        const auto entry = CacheDataItemManage::getSync(CacheDataItem::idOf(key, QString(), 0));
        if (!entry) co_return Json();
        co_return JsonText::parse(entry->content);
    }
    if (command == u"setCache") {
        const QString key = text(message, 1, "setCache");
        const Json value = argument(message, 2);
        if (value.is_null()) co_return Json();
        CacheDataItem entry;
        entry.siteId = key;
        entry.searchUrl = QString();
        entry.chapterIndex = 0;
        entry.time = Clock::nowMs();
        entry.content = JsonText::dumpQ(value);
        co_await CacheDataItemManage::update(std::move(entry));
        co_return Json();
    }
    co_return Json("sadas");
}

}  // namespace ScriptBridge
