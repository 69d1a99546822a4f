// Modal dialogs and side panels drawn inside the window, over a scrim that dims the page.
#pragma once
#include "utils/task.h"
#include "widget/buttons.h"

#include <QPointer>
#include <QWidget>
#include <coroutine>
#include <optional>

class QLabel;
class QLineEdit;
class QVBoxLayout;
class QHBoxLayout;
class QVariantAnimation;

// The shade under a dialog or panel; it covers its host and follows its size.
class Scrim : public QWidget {
    Q_OBJECT
public:
    explicit Scrim(QWidget* host);
    static int openCount();  // while above zero, page-level keys (Esc = back) belong to the overlay

Q_SIGNALS:
    void clicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    bool _counted = false;
};

class Dialog : public QWidget {
    Q_OBJECT
public:
    static constexpr int dismissed = -1;

    // `host` is any widget of the window the dialog covers.
    Dialog(QWidget* host, const QString& title);
    ~Dialog() override;

    QVBoxLayout* body() const { return _body; }
    void setMessage(const QString& text);
    // A button that closes the dialog with `result`; `onClick` may keep it open by returning false.
    QPushButton* addButton(const QString& text, ButtonVariant variant, int result, std::function<bool()> onClick = {});
    // Esc and a click beside the dialog close it with `dismissed`; on by default.
    void setDismissible(bool dismissible) { _dismissible = dismissible; }
    // Where the dialog lies in its window, asked again whenever the window's size changes. Without
    // one it is centred, up to 560 pixels wide and as high as its content.
    using Placement = std::function<QRect(const QRect& window, const QWidget& dialog)>;
    void setPlacement(Placement placement);

    // Shows the dialog and resumes with its result once it closes. The dialog deletes itself then.
    Task<int> exec();
    void open();
    void done(int result);

Q_SIGNALS:
    void finished(int result);

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool focusNextPrevChild(bool next) override;

private:
    struct Waiter {
        Dialog* dialog;
        bool await_ready() const noexcept { return dialog->_closed; }
        void await_suspend(std::coroutine_handle<> handle) { dialog->_waiter = handle; }
        int await_resume() const noexcept { return 0; }
    };
    void place();

    QPointer<Scrim> _scrim;          // a sibling under the window, which may delete it first
    QPointer<QWidget> _returnFocus;  // what had the keys before the panel opened
    QLabel* _title;
    QLabel* _message;
    QVBoxLayout* _body;
    QHBoxLayout* _buttons;
    bool _dismissible = true;
    Placement _placement;
    bool _closed = false;
    int _result = dismissed;
    std::coroutine_handle<> _waiter;
    std::shared_ptr<int> _resultSlot = std::make_shared<int>(dismissed);
};

// Waits for `dialog`, whose body holds `field`: Enter, or a button of result 1, gives the field's text, every
// other way out nothing. The field takes the focus as the dialog opens.
Task<std::optional<QString>> enteredText(Dialog* dialog, QLineEdit* field);

// Asks a yes-or-no question; true when the confirming button was pressed.
Task<bool> confirm(QWidget* host, QString title, QString message, QString confirmText = QStringLiteral("确定"),
                   QString cancelText = QStringLiteral("取消"));

// A panel that slides over the page from one side: drawers, settings panels, menus of a reader.
class SidePanel : public QWidget {
    Q_OBJECT
public:
    enum class Edge { Left, Right, Bottom };
    SidePanel(QWidget* host, Edge edge, int extent);
    // A panel deleted while open takes its shade with it.
    ~SidePanel() override;

    QVBoxLayout* content() const { return _content; }
    void openPanel();
    void closePanel();
    bool isOpen() const { return _open; }

Q_SIGNALS:
    void closed();

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool focusNextPrevChild(bool next) override;

private:
    QRect targetGeometry(qreal shown) const;

    QPointer<Scrim> _scrim;          // a sibling under the window, which may delete it first
    QPointer<QWidget> _returnFocus;  // what had the keys before the panel opened
    Edge _edge;
    int _extent;
    bool _open = false;
    QVBoxLayout* _content;
    QVariantAnimation* _slide;
};
