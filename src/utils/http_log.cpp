/*
 * Keeps the record of a debugger run in one shared object and renders it as text. The getters take
 * the first entry of a list as the original and the last as the current one, so entries must be
 * appended in the order they happen; with a single entry both give the same text.
 */
#include "utils/http_log.h"

#include <nlohmann/json.hpp>

HttpLog& HttpLog::instance() {
    static HttpLog log;
    return log;
}

// Also sets whether the log is open, so a plain call empties it and starts recording.
void HttpLog::clear(bool openAfter) {
    open = openAfter;
    urls.clear();
    statusCodes.clear();
    requestHeaders.clear();
    responseHeaders.clear();
}

QString HttpLog::getUrls() const {
    QStringList blocks;
    for (const auto& map : urls) {
        QString block;
        for (const auto& [key, value] : map) block += key + u"  => "_qs + value;
        blocks << block;
    }
    return blocks.join(u'\n');
}

QString HttpLog::indented(const TextMap& map) {
    nlohmann::ordered_json object = nlohmann::ordered_json::object();
    // A header given twice shows once, at its first place with its last value.
    for (const auto& [key, value] : map) object[key.toStdString()] = value.toStdString();
    std::string text = object.dump(2, '\t');
    return QString::fromStdString(text);
}

QString HttpLog::getOriginalRequest() const {
    // front() of an empty vector is undefined, so an empty list is answered before it is read.
    return requestHeaders.empty() ? QString() : indented(requestHeaders.front());
}
QString HttpLog::getCurrentRequest() const {
    return requestHeaders.empty() ? QString() : indented(requestHeaders.back());
}
QString HttpLog::getOriginalResponse() const {
    return responseHeaders.empty() ? QString() : indented(responseHeaders.front());
}
QString HttpLog::getCurrentResponse() const {
    return responseHeaders.empty() ? QString() : indented(responseHeaders.back());
}
QString HttpLog::getOriginalStatusCode() const {
    return statusCodes.empty() ? QString() : u"状态码:"_qs + QString::number(statusCodes.front());
}
QString HttpLog::getCurrentStatusCode() const {
    return statusCodes.empty() ? QString() : u"状态码:"_qs + QString::number(statusCodes.back());
}
