#include "page/login/captcha_dialog.h"

#include "page/login/captcha_controller.h"
#include "page/login/header_title.h"
#include "widget/buttons.h"
#include "widget/status_view.h"
#include "widget/theme.h"

#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <nlohmann/json.hpp>

// The picture, fitted into its area; a click asks for a new one.
class CaptchaPicture : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;
    void setImage(QImage image) {
        _image = std::move(image);
        update();
    }

Q_SIGNALS:
    void clicked();

protected:
    void paintEvent(QPaintEvent*) override {
        if (_image.isNull()) return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        const QSize size = _image.size().scaled(this->size(), Qt::KeepAspectRatio);
        const QRect target(QPoint((width() - size.width()) / 2, (height() - size.height()) / 2), size);
        painter.drawImage(target, _image);
    }
    void mouseReleaseEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) Q_EMIT clicked();
    }

private:
    QImage _image;
};

namespace {
constexpr int sideMargin = 2 * Theme::unit;
}

VerificationCodeView::VerificationCodeView(QWidget* host, QString title, QString imageAddress)
    : Dialog(host, QString()),
      _controller(new VerificationCodeController(std::move(imageAddress), this)),
      _image(new QStackedWidget(this)),
      _spinner(new Spinner(nullptr, 24)),
      _retry(new IconButton(QStringLiteral("refresh"), QStringLiteral("重新加载"), nullptr)),
      _picture(new CaptchaPicture(nullptr)),
      _code(new QLineEdit(this)),
      _result(std::make_shared<Json>(toStd(QString()))) {
    setDismissible(false);  // the script always receives an answer
    layout()->setContentsMargins(sideMargin, Theme::unit, sideMargin, 20);
    layout()->setSpacing(Theme::unit);

    auto* header = new QHBoxLayout;
    header->setContentsMargins(Theme::unit, 0, 0, 0);
    QLabel* prompt = makeHeaderTitle(title, this);
    auto* confirm = new IconButton(QStringLiteral("check"), QStringLiteral("确定"), this, ColorRole::Primary);
    header->addWidget(prompt, 1);
    header->addWidget(confirm, 0, Qt::AlignTop);
    body()->addLayout(header);

    const auto centred = [](QWidget* child) {
        auto* box = new QWidget;
        auto* layout = new QHBoxLayout(box);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(child, 0, Qt::AlignCenter);
        return box;
    };
    _image->addWidget(centred(_spinner));
    _image->addWidget(centred(_retry));
    _image->addWidget(_picture);
    _picture->setCursor(Qt::PointingHandCursor);
    _picture->setToolTip(QStringLiteral("换一张"));
    body()->addWidget(_image);

    _code->setPlaceholderText(title);
    _code->setAccessibleName(title);
    body()->addWidget(_code);

    // As wide as two thirds of the window, the picture seven times as wide as it is high.
    setPlacement([this](const QRect& window, const QWidget&) {
        const int width = std::min(window.width() - 2 * Theme::unit, std::max(320, window.width() * 2 / 3));
        _image->setFixedHeight(std::max(40, (width - 2 * sideMargin) / 7));
        const int height = std::min(layout()->totalHeightForWidth(width), window.height() - 2 * 56);
        return QRect(window.left() + (window.width() - width) / 2, window.top() + (window.height() - height) / 2, width,
                     height);
    });

    connect(confirm, &QAbstractButton::clicked, this, [this] { back(_code->text()); });
    connect(_code, &QLineEdit::returnPressed, this, [this] { back(_code->text()); });
    connect(_retry, &QAbstractButton::clicked, this, [this] { launch(_controller->fetchImage()); });
    connect(_picture, &CaptchaPicture::clicked, this, [this] { launch(_controller->fetchImage()); });
    connect(_controller, &VerificationCodeController::changed, this, &VerificationCodeView::showState);
    showState();
}

VerificationCodeView::~VerificationCodeView() = default;

void VerificationCodeView::showState() {
    using State = VerificationCodeController::LoadState;
    if (_controller->loadState() != State::Done) {
        _image->setCurrentIndex(0);
        return;
    }
    QImage image;
    if (!_controller->failed() && _controller->imageBytes()) image.loadFromData(*_controller->imageBytes());
    // A failed load, and an answer that is no picture (an error page), offer another try.
    _image->setCurrentIndex(image.isNull() ? 1 : 2);
    _picture->setImage(std::move(image));
}

void VerificationCodeView::back(const QString& code) {
    *_result = _controller->back(code);
    done(1);
}

Task<Json> VerificationCodeView::run(QWidget* host, QString imageAddress, QString title) {
    auto* dialog = new VerificationCodeView(host, std::move(title), std::move(imageAddress));
    const std::shared_ptr<Json> result = dialog->result();
    Task<int> closed = dialog->exec();
    dialog->codeField()->setFocus();
    launch(dialog->controller()->fetchImage());
    co_await std::move(closed);
    co_return *result;
}

#include "captcha_dialog.moc"
