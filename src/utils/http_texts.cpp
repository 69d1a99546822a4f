/*
 * Explains status codes from a fixed table and picks the user agent out of a set of headers. The
 * JSON form is first turned into a list of pairs and then handed to the list form, so both share
 * one matching rule. Bad header text gives no value instead of an exception, and an unlisted code
 * gives a general text.
 */
#include "utils/http_texts.h"

#include "utils/json.h"

#include <array>
#include <nlohmann/json.hpp>

namespace Utils {

namespace {

struct StatusText {
    int code;
    const char* text;
};

// The array takes its length from the entries, which is why each one spells out its type. The
// search compares codes one by one, so the order of rows does not matter, but of two rows with the
// same code only the first would be found.
constexpr std::array statusTexts{
    StatusText{400, "错误请求: 服务器无法理解请求的格式。客户端不应在未修改的情况下重复此请求。"},
    StatusText{401, "未授权: 请求要求用户的身份认证。"},
    StatusText{402, "需要付款: 保留将来使用。"},
    StatusText{403, "禁止访问: 服务器理解请求，但拒绝执行。"},
    StatusText{404, "未找到: 服务器找不到请求的资源。"},
    StatusText{405, "方法禁用: 禁用请求中指定的方法。"},
    StatusText{406, "不接受: 无法使用请求的内容特性响应请求的网页。"},
    StatusText{407, "需要代理授权: 请求要求代理的身份认证。"},
    StatusText{408, "请求超时: 服务器等候请求时发生超时。"},
    StatusText{409, "冲突: 服务器在完成请求时发生冲突。服务器必须在响应中包含有关冲突的信息。"},
    StatusText{410, "已删除: 如果请求的资源已永久删除，服务器就会返回此响应。"},
    StatusText{411, "需要有效长度: 服务器不接受不含有效内容长度标头字段的请求。"},
    StatusText{412, "未满足前提条件: 服务器未满足请求者在请求中设置的其中一个前提条件。"},
    StatusText{413, "请求实体过大: 服务器无法处理请求，因为请求实体过大，超出服务器的处理能力。"},
    StatusText{414, "请求的URI过长: 请求的URI（通常为网址）过长，服务器无法处理。"},
    StatusText{415, "不支持的媒体类型: 请求的格式不受请求页面的支持。"},
    StatusText{416, "请求范围不符合要求: 如果页面无法提供请求的范围，则服务器会返回此状态码。"},
    StatusText{417, "未满足期望值: 服务器未满足\"期望\"请求标头字段的要求。"},
    StatusText{418, "我是一个茶壶: 原为IETF的一个愚人节玩笑，该状态码表示服务器拒绝煮咖啡。"},
    StatusText{421, "请求被误导: 请求被定向到一个无法产生响应的服务器。"},
    StatusText{422, "不可处理的实体: 请求格式正确，但由于语义错误无法响应。"},
    StatusText{423, "锁定: 当前资源被锁定。"},
    StatusText{424, "依赖关系失败: 由于之前的某个请求失败，导致当前请求失败。"},
    StatusText{425, "太早: 服务器拒绝处理可能重播的请求。"},
    StatusText{426, "需要升级: 客户端应切换到不同的协议，例如TLS/1.0。"},
    StatusText{428, "需要前提条件: 服务器要求请求满足一定条件。"},
    StatusText{429, "请求过多: 客户端发送的请求次数过多，在一定时间内超出了服务器的处理能力。"},
    StatusText{431, "请求头字段太大: 服务器不愿处理请求，因为请求头字段太大。"},
    StatusText{451, "因法律原因不可用: 请求的资源因法律原因不可用，例如政府审查。"},
    StatusText{500, "服务器内部错误: 服务器遇到错误，无法完成请求。"},
    StatusText{501, "尚未实施: 服务器不具备完成请求的功能。例如，服务器无法识别请求方法。"},
    StatusText{502, "错误网关: 服务器作为网关或代理，从上游服务器收到无效响应。"},
    StatusText{503, "服务不可用: 服务器目前无法使用（由于超载或停机维护）。通常，这只是暂时状态。"},
    StatusText{504, "网关超时: 服务器作为网关或代理，但是没有及时从上游服务器收到请求。"},
    StatusText{505, "HTTP版本不受支持: 服务器不支持请求中所用的HTTP协议版本。"},
    StatusText{506, "变体也会协商: 服务器内部配置错误：被请求的协商变体也是协商的结果。"},
    StatusText{507, "存储空间不足: 服务器无法存储完成请求所需的内容。"},
    StatusText{508, "检测到循环: 服务器在处理请求时检测到无限循环。"},
    StatusText{510, "未扩展: 请求需要进一步扩展才能完成。"},
    StatusText{511, "网络需要认证: 客户端需要进行身份验证才能获得网络访问权限。"},
};

}  // namespace

// Only listed codes have their own text: 404 is found, while 200 and 419 run through the table and
// get the general text.
QString getHttpStatusDescription(int statusCode) {
    for (const StatusText& entry : statusTexts)
        if (entry.code == statusCode) return QString::fromUtf8(entry.text);
    return QStringLiteral("未知状态码: 服务器返回了一个未识别的状态码。");
}

std::optional<QString> getHttpHeadersValue(const QList<QPair<QString, QString>>& headers) {
    // Only the name is trimmed and lower-cased, for the comparison: " User-Agent " matches, and
    // its value comes back with its case and blanks.
    for (const auto& [name, value] : headers)
        if (name.trimmed().toLower() == u"user-agent") return value;
    return std::nullopt;
}

std::optional<QString> getHttpHeadersValue(const std::optional<QString>& headersJson) {
    if (!headersJson) return std::nullopt;
    try {
        const Json object = JsonText::parse(*headersJson);
        // Valid JSON can also be an array, a number or a text, none of which has header names.
        if (!object.is_object()) return std::nullopt;
        // Filled in the order of the document, so with both "User-Agent" and "user-agent" present
        // the earlier one wins.
        QList<QPair<QString, QString>> headers;
        for (const auto& [name, value] : object.items()) {
            if (!value.is_string()) return std::nullopt;  // one value that is no text spoils the whole object
            headers.append({fromStd(name), fromStd(value.get<std::string>())});
        }
        // The search starts after every value has been checked, so a number in a later header
        // gives none even when the user agent came first. The argument is a list, which selects
        // the other overload.
        return getHttpHeadersValue(headers);
    } catch (const std::exception&) {
        // Text that does not parse ends here, so a caller sees it just like headers without a user
        // agent.
        return std::nullopt;
    }
}

}  // namespace Utils
