/*
 * Lays out labelled rows and hands edits to callbacks, storing nothing in a rule itself. The base
 * row adopts a control, and the two derived rows then find theirs among the children. A text field
 * reports each change directly, while a preview box opens the field editor and reports once that
 * returns.
 */
#include "page/rule_editor/field_rows.h"

#include "widget/icons.h"
#include "widget/navigator.h"
#include "widget/theme.h"

#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QVBoxLayout>

EditBuildItemCustom::EditBuildItemCustom(QWidget* control, const QString& label, QWidget* parent) : QWidget(parent) {
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 10);
    layout->setSpacing(5);
    auto* caption = new QLabel(label, this);
    // Keeps a label that contains markup from being rendered as rich text.
    caption->setTextFormat(Qt::PlainText);
    caption->setFont(Theme::font(TextStyle::LabelSmall));
    const auto recolour = [caption] {
        QPalette palette = caption->palette();
        palette.setColor(QPalette::WindowText, Theme::color(ColorRole::OnSurfaceVariant));
        caption->setPalette(palette);
    };
    recolour();
    // With the caption as context, the connection ends when the label is destroyed, so the
    // captured pointer is not used afterwards.
    connect(&Theme::instance(), &Theme::changed, caption, recolour);
    layout->addWidget(caption);
    // Makes the control a child of the row, which owns it from here on; the derived constructors'
    // findChild calls depend on this.
    control->setParent(this);
    layout->addWidget(control);
}

EditBuildItem::EditBuildItem(const QString& label, const QString& text, std::function<void(QString)> changed,
                             QWidget* parent)
    : EditBuildItemCustom(new QLineEdit, label, parent) {
    _field = findChild<QLineEdit*>();
    // Set before the connection is made, so filling in the initial text does not call the action
    // as if the user had typed.
    _field->setText(text);
    connect(_field, &QLineEdit::textChanged, this,
            [changed = std::move(changed)](const QString& value) { changed(value); });
}

FieldPreview::FieldPreview(QWidget* parent) : Pressable(parent) {
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setFixedHeight(35);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(&Theme::instance(), &Theme::changed, this, qOverload<>(&QWidget::update));
}

void FieldPreview::setText(const QString& text) {
    _text = text;
    setToolTip(_masked ? QString() : text.left(400));
    update();
}

void FieldPreview::setMasked(bool masked) {
    _masked = masked;
    // Sets the same text again to rebuild the tool tip, which would otherwise still show a text
    // that has just become secret.
    setText(_text);
}

void FieldPreview::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    QColor fill = Theme::color(ColorRole::SurfaceContainerHigh);
    // Pressed is tested first because the pointer is usually over the box then too, and hover
    // would hide the stronger tint.
    if (isPressed())
        fill = Theme::overlay(fill, Theme::color(ColorRole::OnSurface), 0.12);
    else if (isHovered())
        fill = Theme::overlay(fill, Theme::color(ColorRole::OnSurface), 0.08);
    painter.setBrush(fill);
    painter.drawRoundedRect(QRectF(rect()), 5, 5);
    if (hasFocus()) {
        painter.setPen(QPen(Theme::color(ColorRole::Primary), 1.5));
        painter.setBrush(Qt::NoBrush);
        // Inset by half the pen's 1.5 width, so the focus ring is not cut off at the widget's
        // edge.
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75), 5, 5);
    }
    const QRect chevron(width() - 30, 0, 24, height());
    painter.setFont(Icons::font(Icons::Shape::Filled, 20));
    painter.setPen(Theme::color(ColorRole::Outline));
    painter.drawText(chevron, Qt::AlignCenter, QStringLiteral("chevron_right"));
    const QFont font = Theme::font(TextStyle::Body);
    painter.setFont(font);
    painter.setPen(Theme::color(ColorRole::OnSurface));
    // Ends 4 pixels before the chevron: at width 240 the text runs from 10 to 206 and the chevron
    // from 210 to 234.
    const QRect box(10, 0, width() - 10 - 34, height());
    // Line breaks become blanks for display alone; `_text` keeps them, and the field editor
    // receives them.
    const QString line = _masked ? QString(_text.size(), QChar(0x2022)) : QString(_text).replace(u'\n', u' ');
    painter.drawText(box, Qt::AlignLeft | Qt::AlignVCenter,
                     QFontMetrics(font).elidedText(line, Qt::ElideRight, box.width()));
}

EditBuildItemToEdit::EditBuildItemToEdit(QString ruleRowType, std::function<void(std::optional<QString>)> result,
                                         const QString& label, const QString& content, QWidget* parent)
    : EditBuildItemCustom(new FieldPreview, label, parent),
      _ruleRowType(std::move(ruleRowType)),
      _result(std::move(result)),
      _preview(findChild<FieldPreview*>()) {
    _preview->setText(content);
    connect(_preview, &Pressable::clicked, this, [this] { launch(edit()); });
}

// Changes the box without calling the action. edit() does not refresh the box either, so whoever
// handles the result has to call this to show the new text.
void EditBuildItemToEdit::setContent(const QString& content) { _preview->setText(content); }

Task<> EditBuildItemToEdit::edit() {
    const QPointer<EditBuildItemToEdit> self(this);
    const QVariant edited = co_await Navigator::main()->pushForResult(
        QStringLiteral("/manageSite/editSite/editInput"),
        {{QStringLiteral("ruleRowType"), _ruleRowType}, {QStringLiteral("content"), _preview->text()}});
    // The row may be destroyed while the field editor is open; its members and the action must not
    // be used then.
    if (!self) co_return;
    // An invalid result means no edit and passes none; a valid empty text passes on as a field
    // that was cleared.
    _result(edited.isValid() ? std::optional(edited.toString()) : std::nullopt);
}
