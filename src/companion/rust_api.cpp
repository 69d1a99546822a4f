/*
 * Turns calls with Qt types into the companion library's wire format and its replies back into Qt
 * types. Parser and text functions go through callSync() and block until the result is read; image
 * and HTTP functions go through callAsync() and are awaited. Arguments are written in a fixed
 * order that the library's side must share. HTTP is split in two: httpRequestStream() starts a
 * request, while its results arrive at the port opened by setHttpStreamSink().
 */
#include "companion/rust_api.h"

using namespace Companion;

namespace RustApi {

namespace {

std::string utf8(const QString& text) { return text.toStdString(); }

// Reads a count and then that many texts; a count of zero gives an empty list.
QStringList readTexts(Reader& reader) {
    QStringList out;
    const std::int32_t n = reader.count();
    out.reserve(n);
    for (std::int32_t i = 0; i < n; ++i) out << QString::fromStdString(reader.text());
    return out;
}

int createParser(Function function, const QString& markup) {
    int handle = 0;
    // Capturing locals by reference works here because callSync() has run both lambdas by the time
    // it returns.
    RustLib::instance().callSync(
        function, [&](Writer& w) { w.text(utf8(markup)); }, [&](Reader& r) { handle = r.i32(); });
    return handle;
}

QStringList select(Function function, int handle, const QString& rule) {
    QStringList out;
    RustLib::instance().callSync(
        function,
        [&](Writer& w) {
            w.i32(handle);
            w.text(utf8(rule));
        },
        [&](Reader& r) { out = readTexts(r); });
    return out;
}

void removeParser(Function function, int handle) {
    // Nothing is read from the reply, but callSync() still checks its status, so an error from the
    // library is thrown.
    RustLib::instance().callSync(function, [&](Writer& w) { w.i32(handle); }, [](Reader&) {});
}

Task<QByteArray> image(Function function, RustLib::Arguments arguments) {
    const QByteArray payload = co_await RustLib::instance().callAsync(function, std::move(arguments));
    Reader reader(reinterpret_cast<const std::uint8_t*>(payload.constData()), std::size_t(payload.size()));
    try {
        const std::string_view bytes = reader.bytesView();
        // The view points into payload, so the bytes are copied before that goes out of scope.
        co_return QByteArray(bytes.data(), qsizetype(bytes.size()));
    } catch (const WireError& error) {
        // callAsync() has checked just the status byte; errors in the content surface here and get
        // the same type as other decoding errors.
        throw CompanionError(CompanionError::Kind::Decode, QString::fromUtf8(error.what()));
    }
}

void writeBytes(Writer& w, const QByteArray& bytes) { w.bytes(bytes.constData(), std::size_t(bytes.size())); }

}  // namespace

QString convText(const QString& text, ConvType target) {
    QString out;
    RustLib::instance().callSync(
        Function::convText,
        [&](Writer& w) {
            w.text(utf8(text));
            w.enumeration(target);
        },
        [&](Reader& r) { out = QString::fromStdString(r.text()); });
    return out;
}

int cssCreateParser(const QString& html) { return createParser(Function::cssCreateParser, html); }
QStringList cssGetElements(int handle, const QString& rule) { return select(Function::cssGetElements, handle, rule); }
void cssRemoveParser(int handle) { removeParser(Function::cssRemoveParser, handle); }
int xpathCreateParser(const QString& markup) { return createParser(Function::xpathCreateParser, markup); }
QStringList xpathGetElements(int handle, const QString& rule) {
    return select(Function::xpathGetElements, handle, rule);
}
void xpathRemoveParser(int handle) { removeParser(Function::xpathRemoveParser, handle); }

Task<QByteArray> decodeJmComic(QString id, QString page, QByteArray bytes) {
    // The arguments are captured by value: this function returns the task at once, and its own
    // parameters are gone while the task may still need them.
    return image(Function::decodeJmComic, [id, page, bytes](Writer& w) {
        w.text(utf8(id));
        w.text(utf8(page));
        writeBytes(w, bytes);
    });
}

Task<QByteArray> decodeMwComic(QByteArray bytes) {
    return image(Function::decodeMwComic, [bytes](Writer& w) { writeBytes(w, bytes); });
}

Task<QByteArray> decodeRmComic(QString url, QByteArray bytes) {
    return image(Function::decodeRmComic, [url, bytes](Writer& w) {
        w.text(utf8(url));
        writeBytes(w, bytes);
    });
}

Task<> httpRequestStream(RustRequest request) {
    co_await RustLib::instance().callAsync(Function::httpRequestStream, [request](Writer& w) { write(w, request); });
}

std::int64_t setHttpStreamSink(std::function<void(const RustHttpMessage&)> onMessage,
                               std::function<void(std::optional<QString>)> onEnd) {
    RustLib& lib = RustLib::instance();
    // Checked before a port is opened, so that this failure leaves no port behind.
    if (!lib.isInitialised()) throw CompanionError(CompanionError::Kind::State, u"请先初始化伴随库"_qs);
    // The stream can end through a message or through a failed registration. Both hold copies of
    // finish, so the flag and the port number are shared, and the first one to arrive wins.
    auto ended = std::make_shared<bool>(false);
    // The handler needs finish before its port number exists; the number is filled in once
    // openPort() returns.
    auto port = std::make_shared<std::int64_t>(0);
    const auto finish = [ended, port, onEnd](std::optional<QString> error) {
        if (*ended) return;
        *ended = true;
        RustLib::instance().closePort(*port);
        onEnd(std::move(error));
    };
    *port = lib.openPort([onMessage, finish](QByteArray bytes) {
        // One unreadable message, or an exception thrown by onMessage, ends the whole stream and
        // not just the request concerned.
        try {
            bool end = false;
            Reader reader = RustLib::openReply(bytes, Function::setHttpStreamSink, &end);
            if (end) return finish(std::nullopt);
            onMessage(readMessage(reader));
        } catch (const WireError& error) {
            finish(u"伴随库的消息无法读取: "_qs + QString::fromUtf8(error.what()));
        } catch (const std::exception& error) {
            finish(QString::fromUtf8(error.what()));
        }
    });
    const std::int64_t sink = *port;
    // The lambda captures nothing and takes parameters instead: those are copied into the
    // coroutine, while captures would die with the temporary lambda at its first suspension.
    launch([](std::int64_t sinkPort, decltype(finish) end) -> Task<> {
        try {
            // The port number travels as decimal text: port 7 is sent as "7".
            co_await RustLib::instance().callAsync(Function::setHttpStreamSink,
                                                   [sinkPort](Writer& w) { w.text(std::to_string(sinkPort)); });
        } catch (const std::exception& error) {
            end(QString::fromUtf8(error.what()));
        }
    }(sink, finish));
    // The port is returned before the library has confirmed the registration; a refusal is
    // reported later through onEnd.
    return sink;
}

}  // namespace RustApi
