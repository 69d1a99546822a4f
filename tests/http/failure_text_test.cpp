// What screens show for failures of requests and of anything else.
#include "http/exception_message.h"
#include "http/http_failure.h"
#include "utils/task.h"

#include <gtest/gtest.h>

namespace {
QString q(const char* text) { return QString::fromUtf8(text); }
using Kind = HttpRequestFailure::Kind;
using Cause = HttpRequestFailure::Cause;
}  // namespace

TEST(FailureText, RequestFailuresByKindAndCause) {
    const struct {
        HttpRequestFailure failure;
        QString text;
    } cases[] = {
        {{Kind::ReceiveTimeout, q("m")}, q("接收数据超时!m")},
        {{Kind::ConnectionTimeout, std::nullopt}, q("连接请求超时!")},  // an absent message adds nothing
        {{Kind::SendTimeout, q("s")}, q("发送数据超时!s")},
        {{Kind::BadCertificate, q("c")}, q("证书错误!c")},
        {{Kind::BadResponse, q("r")}, q("响应错误!r")},
        {{Kind::ConnectionError, q("refused"), Cause{Cause::Type::Socket, q("refused")}}, q("连接出错!refused")},
        {{Kind::Other, q("x"), Cause{Cause::Type::Tls, q("handshake")}}, q("无法建立连接,建立握手阶段发生异常")},
        {{Kind::Other, q("x"), Cause{Cause::Type::Socket, q("reset")}}, q("Socket异常!reset")},
        {{Kind::Other, std::nullopt, Cause{Cause::Type::Client, q("client error!")}}, q("请求失败!client error!")},
    };
    for (const auto& c : cases) EXPECT_EQ(Utils::getExceptionMessage(c.failure), c.text) << c.failure.what();

    const HttpRequestFailure cancelled(Kind::Cancelled, q("stop"));
    EXPECT_EQ(Utils::getExceptionMessage(cancelled), q("错误!") + QString::fromUtf8(cancelled.what()));
    const HttpRequestFailure bare(Kind::Other, std::nullopt);
    EXPECT_EQ(Utils::getExceptionMessage(std::make_exception_ptr(bare)), q("错误!") + QString::fromUtf8(bare.what()));
    EXPECT_EQ(Utils::getExceptionMessage(std::make_exception_ptr(std::runtime_error("x"))), q("错误!x"));
    EXPECT_EQ(Utils::getExceptionMessage(std::make_exception_ptr(42)), q("错误!未知错误"));
}

// A failure described without a prefix of its own (a launched task's toast, "错误:" and the reason): a
// request failure still reads by its kind, never as its English form.
TEST(FailureText, DescribedRequestFailuresReadByTheirKind) {
    const HttpRequestFailure refused(Kind::ConnectionError, q("Couldn't connect"));
    EXPECT_EQ(TaskErrors::describe(std::make_exception_ptr(refused)), q("连接出错!Couldn't connect"));
    EXPECT_EQ(Utils::failureText(refused), q("连接出错!Couldn't connect"));
    const HttpRequestFailure large = HttpRequestFailure::bodyTooLarge(8 << 20);
    EXPECT_EQ(TaskErrors::describe(large), large.message());
    EXPECT_EQ(Utils::failureText(std::runtime_error("只支持 http 和 https 地址: x")),
              q("只支持 http 和 https 地址: x"));
}
