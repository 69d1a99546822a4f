// The state of one captcha dialog: its picture, how its load went, and the answer it gives.
#pragma once
#include "http/http_types.h"
#include "utils/json.h"
#include "utils/task.h"

#include <QObject>
#include <optional>

class VerificationCodeController : public QObject {
    Q_OBJECT
public:
    enum class LoadState { NotStarted, Waiting, Done };

    // `imageAddress` in the image-address form: inline Base64, or an address with headers and "@@h2".
    explicit VerificationCodeController(QString imageAddress, QObject* parent = nullptr);

    // Loads the picture: decoded from the address, or fetched with the address's own headers. A new
    // load replaces the one under way. Fails into failed(), never to the caller.
    Task<> fetchImage();

    LoadState loadState() const { return _loadState; }
    bool failed() const { return _failed; }
    const std::optional<QByteArray>& imageBytes() const { return _imageBytes; }
    // Absent for inline pictures, 0 while a fetch has no answer yet, then the answer's status.
    const std::optional<int>& statusCode() const { return _statusCode; }
    const HeaderList& responseHeaders() const { return _responseHeaders; }

    // The dialog's result for the typed code: the code alone for an inline picture; else
    // {"responseHeaders" (when there are any), "statusCode" (null without an answer), "code"}.
    Json back(const QString& code) const;

Q_SIGNALS:
    void changed();

private:
    QString _imageAddress;
    LoadState _loadState = LoadState::NotStarted;
    bool _failed = false;
    std::optional<QByteArray> _imageBytes;
    std::optional<int> _statusCode;
    HeaderList _responseHeaders;  // one entry per name, repeated values joined by ", "
    quint64 _fetches = 0;
};
