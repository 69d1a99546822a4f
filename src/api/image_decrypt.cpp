/*
 * Passes picture bytes through a rule's script: evaluate embeds them as base64 in a small script
 * and runs it in an engine obtained for that rule, and bytesOf turns the result into a QByteArray.
 * run does the same after waiting for a slot. The three slots are shared by all calls of run;
 * direct calls of evaluate take none.
 */
#include "api/image_decrypt.h"

#include "api/script/js_engine_pool.h"
#include "utils/task_slots.h"

#include <nlohmann/json.hpp>

namespace ImageDecrypt {

namespace {

QByteArray bytesOf(const Json& value) {
    if (value.is_binary()) {
        const auto& binary = value.get_binary();
        return QByteArray(reinterpret_cast<const char*>(binary.data()), qsizetype(binary.size()));
    }
    if (value.is_array()) {
        QByteArray bytes;
        bytes.reserve(qsizetype(value.size()));
        for (const Json& byte : value) {
            if (!byte.is_number()) throw std::runtime_error("[解密图片]返回数据格式不对");
            // Keeps the low eight bits, so signed and unsigned byte lists agree: -1 and 255 both
            // become 0xff.
            bytes.append(char(byte.get<std::int64_t>() & 0xff));
        }
        return bytes;
    }
    throw std::runtime_error("[解密图片]返回数据格式不对");
}

const TaskSlots& slots() {
    static const TaskSlots three(3);
    return three;
}

}  // namespace

bool hasScript(const SiteRule& rule) { return !rule.coverDecryptJs.value_or(QString()).trimmed().isEmpty(); }

Task<QByteArray> run(SiteRule rule, QByteArray bytes, QString url, QString kind) {
    // The named permit lives in the coroutine until the awaited evaluate has finished, not just
    // until it is granted.
    const TaskSlots::Permit permit = co_await slots().acquire();
    co_return co_await evaluate(std::move(rule), std::move(bytes), std::move(url), std::move(kind));
}

Task<QByteArray> evaluate(SiteRule rule, QByteArray bytes, QString url, QString kind) {
    // The address and the kind enter the script as JSON literals, never as script text.
    const QString script = QStringLiteral("(function(){\nconst p = { b64: '") + QString::fromLatin1(bytes.toBase64()) +
                           QStringLiteral("', type: ") + JsonText::dumpQ(Json(kind.toStdString())) +
                           QStringLiteral(", url: ") + JsonText::dumpQ(Json(url.toStdString())) +
                           QStringLiteral("};\nreturn __decodeImage(p);\n})()");
    const JsSession session = JsEnginePool::instance().getEngine(rule);
    const Json value = co_await session.evaluate(script, false);
    // An object without "bytes" goes to bytesOf whole and is refused there.
    co_return bytesOf(value.is_object() && value.contains("bytes") ? value.at("bytes") : value);
}

}  // namespace ImageDecrypt
