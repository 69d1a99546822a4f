// The table of the twelve functions: arguments read, work done, result written.
#include "convert.h"
#include "descramble.h"
#include "documents.h"
#include "http_stream.h"
#include "library.h"

namespace Companion {

namespace {

Reply textList(const std::vector<std::string>& items) {
    ReplyBuilder reply;
    reply.writer().i32(std::int32_t(items.size()));
    for (const auto& item : items) reply.writer().text(item);
    return reply.take();
}

Reply bytesReply(const std::string& bytes) {
    ReplyBuilder reply;
    reply.writer().bytes(bytes.data(), bytes.size());
    return reply.take();
}

Reply textReply(const std::string& text) {
    ReplyBuilder reply;
    reply.writer().text(text);
    return reply.take();
}

Reply handleReply(std::int32_t handle) {
    ReplyBuilder reply;
    reply.writer().i32(handle);
    return reply.take();
}

Reply nothing() { return ReplyBuilder().take(); }

}  // namespace

Reply dispatch(Function function, Reader& args) {
    switch (function) {
        case Function::convText: {
            const std::string text = args.text();
            return textReply(convertChinese(text, args.enumeration<ConvType>(2)));
        }
        case Function::cssCreateParser: return handleReply(Documents::createCss(args.text()));
        case Function::cssGetElements: {
            const std::int32_t handle = args.i32();
            return textList(Documents::selectCss(handle, args.text()));
        }
        case Function::cssRemoveParser: Documents::removeCss(args.i32()); return nothing();
        case Function::xpathCreateParser: return handleReply(Documents::createXPath(args.text()));
        case Function::xpathGetElements: {
            const std::int32_t handle = args.i32();
            return textList(Documents::selectXPath(handle, args.text()));
        }
        case Function::xpathRemoveParser: Documents::removeXPath(args.i32()); return nothing();
        case Function::decodeJmComic: {
            const std::string id = args.text();
            const std::string page = args.text();
            return bytesReply(Descramble::jm(id, page, args.bytes()));
        }
        case Function::decodeMwComic: return bytesReply(Descramble::mw(args.bytes()));
        case Function::decodeRmComic: {
            const std::string url = args.text();
            return bytesReply(Descramble::rm(url, args.bytes()));
        }
        case Function::httpRequestStream: HttpStream::start(readRequest(args)); return nothing();
        case Function::setHttpStreamSink: HttpStream::setSink(args.text()); return nothing();
    }
    throw CallError("unknown function " + std::to_string(std::int32_t(function)));
}

}  // namespace Companion
