// The text that screens show for a failure: request failures by their kind, anything else by its own text.
#pragma once
#include <QString>
#include <exception>

namespace Utils {

// "连接请求超时!" and the failure's message, "Socket异常!" and the socket's message, …, "错误!" and the
// error's own text for everything else. An absent message adds nothing.
QString getExceptionMessage(std::exception_ptr error);
QString getExceptionMessage(const std::exception& error);
// The reason alone, for a text that names the failure itself ("错误:" and the reason): a request failure
// as above, one of no known kind by its message; anything else by its own text. A launched task's failure
// is told in the same words.
QString failureText(const std::exception& error);

}  // namespace Utils
