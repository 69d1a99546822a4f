// The captcha dialog of rule scripts: a verification picture and a field for its code.
#pragma once
#include "utils/json.h"
#include "widget/dialog.h"

#include <memory>

class VerificationCodeController;
class QLineEdit;
class QStackedWidget;
class IconButton;
class Spinner;
class CaptchaPicture;

class VerificationCodeView : public Dialog {
    Q_OBJECT
public:
    // Every dialog has its own controller: several can be open at once without sharing anything.
    VerificationCodeView(QWidget* host, QString title, QString imageAddress);
    ~VerificationCodeView() override;

    // Opens the dialog over `host`'s window and loads the picture; completes with the answer of
    // VerificationCodeController::back once the code is confirmed by the check mark or Enter.
    static Task<Json> run(QWidget* host, QString imageAddress, QString title);

    VerificationCodeController* controller() const { return _controller; }
    QLineEdit* codeField() const { return _code; }
    void back(const QString& code);
    const std::shared_ptr<Json>& result() const { return _result; }

private:
    void showState();

    VerificationCodeController* _controller;
    QStackedWidget* _image;
    Spinner* _spinner;
    IconButton* _retry;
    CaptchaPicture* _picture;
    QLineEdit* _code;
    std::shared_ptr<Json> _result;
};
