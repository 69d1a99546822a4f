#include "page/login/captcha_controller.h"

#include "http/photo_fetch.h"

#include <nlohmann/json.hpp>

namespace {

HeaderList joined(const HeaderList& headers) {
    HeaderList out;
    for (const auto& [name, value] : headers) {
        auto it = std::find_if(out.begin(), out.end(), [&](const auto& entry) { return entry.first == name; });
        if (it == out.end())
            out.append({name, value});
        else
            it->second += QStringLiteral(", ") + value;
    }
    return out;
}

}  // namespace

VerificationCodeController::VerificationCodeController(QString imageAddress, QObject* parent)
    : QObject(parent), _imageAddress(std::move(imageAddress)) {}

Task<> VerificationCodeController::fetchImage() {
    const quint64 fetch = ++_fetches;
    _failed = false;
    _loadState = LoadState::Waiting;
    Q_EMIT changed();
    try {
        const PhotoItem item = PhotoItem::parse(_imageAddress);
        if (item.isBase64) {
            if (!item.bytes) throw std::invalid_argument("图片的 Base64 无效");
            _imageBytes = item.bytes;
        } else {
            _statusCode = 0;
            HttpResponse response = co_await whileAlive(this, fetchPhoto(item));
            if (fetch != _fetches) co_return;  // a newer load took over
            _responseHeaders = joined(response.headers);
            _statusCode = response.statusCode;
            _imageBytes = std::move(response.body);
        }
    } catch (const std::exception&) {
        if (fetch != _fetches) co_return;
        _failed = true;  // what was held before stays
    }
    _loadState = LoadState::Done;
    Q_EMIT changed();
}

Json VerificationCodeController::back(const QString& code) const {
    if (!_statusCode) return Json(toStd(code));
    Json result = Json::object();
    if (!_responseHeaders.isEmpty()) {
        Json headers = Json::object();
        for (const auto& [name, value] : _responseHeaders) headers[toStd(name)] = toStd(value);
        result["responseHeaders"] = std::move(headers);
    }
    result["statusCode"] = *_statusCode == 0 ? Json(nullptr) : Json(*_statusCode);
    result["code"] = toStd(code);
    return result;
}
