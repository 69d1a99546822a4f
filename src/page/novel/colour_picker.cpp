/*
 * Lets the user pick a colour from preset swatches, three HSV sliders or a typed hex code, and
 * keeps all of them in step. Each of these inputs ends in setColour, which makes the colour
 * opaque, drops it if nothing changed, and otherwise hands it to display before emitting
 * colourChanged. While display moves the sliders, the _showing flag keeps their signals from
 * coming back as new choices.
 */
#include "page/novel/colour_picker.h"

#include "widget/theme.h"

#include <QAbstractButton>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QRegularExpressionValidator>
#include <QSlider>
#include <QVBoxLayout>

namespace {

// Page and text colours that read well, light to dark.
constexpr QRgb presets[] = {0xFFFFFFFF, 0xFFFAF9DE, 0xFFF5DEB3, 0xFFFFF2E2, 0xFFFDE6E0, 0xFFE3EDCD, 0xFFC7EDCC,
                            0xFFDCE2F1, 0xFFE9EBFE, 0xFFEAEAEF, 0xFF5B4636, 0xFF3A3A3C, 0xFF1B1B1F, 0xFF000000};

class Swatch : public QAbstractButton {
public:
    Swatch(QColor colour, QWidget* parent) : QAbstractButton(parent), _colour(colour) {
        setFixedSize(4 * Theme::unit, 4 * Theme::unit);
        setCursor(Qt::PointingHandCursor);
        setToolTip(colour.name(QColor::HexRgb).toUpper());
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(Theme::color(underMouse() ? ColorRole::Primary : ColorRole::OutlineVariant), 1.5));
        painter.setBrush(_colour);
        // The inset of 2 leaves room for the outer half of the 1.5 wide pen, which would otherwise
        // be cut off at the widget's edge.
        painter.drawEllipse(QRectF(rect()).adjusted(2, 2, -2, -2));
    }

private:
    QColor _colour;
};

// Holds no colour of its own: each paint asks the picker, so display only has to call update().
// The picker is also its parent and so outlives the pointer kept here.
class Preview : public QWidget {
public:
    explicit Preview(const ColourPicker* picker, QWidget* parent) : QWidget(parent), _picker(picker) {
        setFixedSize(5 * Theme::unit, 5 * Theme::unit);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Theme::color(ColorRole::Outline));
        painter.setBrush(_picker->colour());
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), Theme::unit, Theme::unit);
    }

private:
    const ColourPicker* _picker;
};

}  // namespace

ColourPicker::ColourPicker(QColor initial, QWidget* parent)
    : QWidget(parent),
      _colour(initial),
      _hue(new QSlider(Qt::Horizontal, this)),
      _saturation(new QSlider(Qt::Horizontal, this)),
      _value(new QSlider(Qt::Horizontal, this)),
      _code(new QLineEdit(this)),
      _preview(new Preview(this, this)) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2 * Theme::unit);

    // Two rows of seven: as wide as the narrowest dialog allows.
    auto* swatches = new QGridLayout;
    swatches->setSpacing(Theme::unit / 2);
    for (int i = 0; i < int(std::size(presets)); ++i) {
        const QRgb preset = presets[i];
        auto* swatch = new Swatch(QColor::fromRgba(preset), this);
        connect(swatch, &QAbstractButton::clicked, this, [this, preset] { setColour(QColor::fromRgba(preset)); });
        // Index 9, for example, lands in row 1, column 2.
        swatches->addWidget(swatch, i / 7, i % 7);
    }
    // The empty eighth column takes the spare width, so the swatches stay packed to the left.
    swatches->setColumnStretch(7, 1);
    column->addLayout(swatches);

    auto* form = new QFormLayout;
    form->setLabelAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    form->setHorizontalSpacing(2 * Theme::unit);
    const auto slider = [this, form](QSlider* bar, const QString& label, int top) {
        bar->setRange(0, top);
        connect(bar, &QSlider::valueChanged, this, [this] {
            // Without this check the first setValue in display would call setColour with the new
            // hue but the old saturation and value.
            if (_showing) return;
            setColour(QColor::fromHsv(_hue->value(), _saturation->value(), _value->value()));
        });
        form->addRow(label, bar);
    };
    // Hue is an angle, so 359 is the last distinct step before it wraps to 0.
    slider(_hue, QStringLiteral("色相"), 359);
    slider(_saturation, QStringLiteral("饱和度"), 255);
    slider(_value, QStringLiteral("亮度"), 255);
    column->addLayout(form);

    _code->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("#?[0-9A-Fa-f]{0,6}")), _code));
    _code->setAccessibleName(QStringLiteral("颜色代码"));
    // textEdited fires for the user's typing only, so the setText in display does not come back
    // here.
    connect(_code, &QLineEdit::textEdited, this, [this](const QString& text) {
        const QString digits = text.startsWith(u'#') ? text.mid(1) : text;
        // The validator lets shorter codes through while they are being typed; "#FFF" changes
        // nothing until six digits are there.
        if (digits.size() == 6) setColour(QColor(u'#' + digits));
    });
    auto* code = new QHBoxLayout;
    code->setSpacing(2 * Theme::unit);
    code->addWidget(_preview);
    code->addWidget(_code, 1);
    column->addLayout(code);
    // For an opaque initial colour setColour would return at once, since _colour already holds it,
    // and leave the controls unfilled.
    display(initial);
}

void ColourPicker::setColour(QColor colour) {
    colour.setAlpha(255);  // a page or text colour is opaque; a transparent one means the theme's
    // QColor also compares the colour model, so a shade from the sliders (HSV) and the same shade
    // from a swatch (RGB) still count as different.
    if (colour == _colour) return;
    display(colour);
    // Emitted last, so a listener that calls colour() already gets the new one.
    Q_EMIT colourChanged(_colour);
}

void ColourPicker::display(QColor colour) {
    _colour = colour;
    _showing = true;
    // A grey has no hue of its own: the slider keeps the one it shows.
    if (colour.hsvHue() >= 0) _hue->setValue(colour.hsvHue());
    _saturation->setValue(colour.hsvSaturation());
    _value->setValue(colour.value());
    // A focused field keeps its text; otherwise typing "fff2e2" would be rewritten to "#FFF2E2"
    // under the cursor.
    if (!_code->hasFocus()) _code->setText(colour.name(QColor::HexRgb).toUpper());
    _showing = false;
    _preview->update();
}
