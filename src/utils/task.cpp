/*
 * Turns failures of launched tasks into text for the user. runLaunched catches what a task throws
 * and hands it to report, which gets the text from describe and passes it to the installed
 * handler, or to the debug output without one. Handler and describer are process-wide, and setting
 * one replaces the one before.
 */
#include "utils/task.h"

#include "utils/debug_log.h"
#include "utils/json.h"

#include <QDebug>
#include <stdexcept>

namespace {
// A static inside a function is built on first use, so a handler can be set even while other
// globals are still being initialised.
std::function<void(const QString&)>& handlerSlot() {
    static std::function<void(const QString&)> handler;
    return handler;
}
std::function<std::optional<QString>(const std::exception&)>& describerSlot() {
    static std::function<std::optional<QString>(const std::exception&)> describer;
    return describer;
}
}  // namespace

namespace TaskErrors {

void setHandler(std::function<void(const QString&)> handler) { handlerSlot() = std::move(handler); }

void setDescriber(std::function<std::optional<QString>(const std::exception&)> describer) {
    describerSlot() = std::move(describer);
}

QString describe(const std::exception& error) {
    // The describer goes first; an empty answer falls through to what().
    if (describerSlot())
        if (std::optional<QString> text = describerSlot()(error)) return *std::move(text);
    // The user reads the sentence; a parser's English goes to the debug log.
    if (const auto* parse = dynamic_cast<const JsonText::ParseError*>(&error); parse && !parse->detail().empty())
        debugLog().addError(QString::fromStdString(parse->detail()));
    return QString::fromUtf8(error.what());
}

QString describe(std::exception_ptr error) {
    try {
        // Rethrowing recovers the exception's type. The pointer must not be null.
        std::rethrow_exception(std::move(error));
    } catch (const std::exception& failure) {
        return describe(failure);
    } catch (...) {
        return QStringLiteral("未知错误");
    }
}

void report(std::exception_ptr error) {
    const QString text = describe(std::move(error));
    if (handlerSlot())
        handlerSlot()(text);
    else
        qWarning().noquote() << "Korvi: a task failed:" << text;
}

}  // namespace TaskErrors

namespace detail {

// The task is a by-value parameter, so this coroutine's frame owns it after launch() has returned.
// Cancelled needs its own handler ahead of the catch-all, or it would be reported as an unknown
// error.
Task<> runLaunched(Task<> task) {
    try {
        co_await std::move(task);
    } catch (const Cancelled&) {
    } catch (...) {
        TaskErrors::report(std::current_exception());
    }
}

}  // namespace detail
