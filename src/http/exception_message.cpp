/*
 * Words a failure for display, with request failures singled out by dynamic_cast.
 * getExceptionMessage puts a prefix such as "错误!" before the text, while failureText goes through
 * describeRequest, which gives a failure of no known kind by its message alone. The same
 * describeRequest is handed to TaskErrors at start-up, and errors that are no request failure are
 * left to TaskErrors::describe.
 */
#include "http/exception_message.h"

#include "http/http_failure.h"
#include "utils/task.h"

namespace Utils {

namespace {

QString requestFailureText(const HttpRequestFailure& failure) {
    using Kind = HttpRequestFailure::Kind;
    using Cause = HttpRequestFailure::Cause::Type;
    const QString message = failure.message().value_or(QString());
    if (failure.kind() == Kind::Other && failure.cause()) {
        switch (failure.cause()->type) {
            case Cause::Tls: return QStringLiteral("无法建立连接,建立握手阶段发生异常");
            case Cause::Socket: return QStringLiteral("Socket异常!") + failure.cause()->message;
            case Cause::Client: return QStringLiteral("请求失败!") + failure.cause()->message;
        }
    }
    switch (failure.kind()) {
        case Kind::ConnectionTimeout: return QStringLiteral("连接请求超时!") + message;
        case Kind::SendTimeout: return QStringLiteral("发送数据超时!") + message;
        case Kind::ReceiveTimeout: return QStringLiteral("接收数据超时!") + message;
        case Kind::BadCertificate: return QStringLiteral("证书错误!") + message;
        case Kind::BadResponse: return QStringLiteral("响应错误!") + message;
        case Kind::ConnectionError: return QStringLiteral("连接出错!") + message;
        case Kind::Cancelled:
        case Kind::Other: break;
    }
    return QStringLiteral("错误!") + QString::fromUtf8(failure.what());
}

// Wherever a failure is described for the user (the toast of a launched task, a page's own message), a
// request failure reads as above; one of no known kind by its own message.
std::optional<QString> describeRequest(const std::exception& error) {
    const auto* failure = dynamic_cast<const HttpRequestFailure*>(&error);
    if (!failure) return std::nullopt;
    // Kind::Other without a cause and with the message "x" gives "x" here, but getExceptionMessage
    // gives "错误!" and what().
    const bool known = failure->kind() != HttpRequestFailure::Kind::Cancelled &&
                       (failure->kind() != HttpRequestFailure::Kind::Other || failure->cause());
    // Without a message even an unknown kind falls back to the prefixed text, so the dereference
    // below is reached only with a message present.
    if (known || !failure->message()) return requestFailureText(*failure);
    return *failure->message();
}

// The initializer runs for its side effect while static objects are set up, so no caller has to
// install the describer.
[[maybe_unused]] const bool describesRequests = [] {
    TaskErrors::setDescriber(describeRequest);
    return true;
}();

}  // namespace

QString getExceptionMessage(const std::exception& error) {
    if (const auto* failure = dynamic_cast<const HttpRequestFailure*>(&error)) return requestFailureText(*failure);
    return QStringLiteral("错误!") + TaskErrors::describe(error);
}

QString failureText(const std::exception& error) {
    if (std::optional<QString> text = describeRequest(error)) return *std::move(text);
    return TaskErrors::describe(error);
}

QString getExceptionMessage(std::exception_ptr error) {
    try {
        // An exception_ptr can be inspected only by throwing it again; it must not be null.
        std::rethrow_exception(std::move(error));
    } catch (const std::exception& failure) {
        return getExceptionMessage(failure);
    } catch (...) {
        return QStringLiteral("错误!") + TaskErrors::describe(std::current_exception());
    }
}

}  // namespace Utils
