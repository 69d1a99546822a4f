// The one style of Korvi: Material shapes and states for every stock widget, over Fusion's geometry.
#pragma once
#include <QProxyStyle>

// Buttons choose their look with the "variant" property: "filled" (default),
// "tonal", "outlined" or "text".
class KorviStyle : public QProxyStyle {
    Q_OBJECT
public:
    KorviStyle();

    // Qt calls this when a widget comes under the style and `unpolish` when the style lets it go,
    // so whatever one sets on the widget the other has to take back.
    void polish(QWidget* widget) override;
    void unpolish(QWidget* widget) override;
    // Both pointers may be null, since callers can ask for a metric without naming a widget: check
    // them before reading.
    int pixelMetric(PixelMetric metric, const QStyleOption* option = nullptr,
                    const QWidget* widget = nullptr) const override;
    int styleHint(StyleHint hint, const QStyleOption* option = nullptr, const QWidget* widget = nullptr,
                  QStyleHintReturn* returnData = nullptr) const override;
    QIcon standardIcon(StandardPixmap icon, const QStyleOption* option = nullptr,
                       const QWidget* widget = nullptr) const override;
    QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                           const QWidget* widget) const override;
    QRect subElementRect(SubElement element, const QStyleOption* option, const QWidget* widget) const override;
    // Qt's common style also hit-tests with these rectangles, so they have to agree with what
    // `drawComplexControl` paints, or clicks land beside the part shown.
    QRect subControlRect(ComplexControl control, const QStyleOptionComplex* option, SubControl subControl,
                         const QWidget* widget) const override;
    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget = nullptr) const override;
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget = nullptr) const override;
    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                            const QWidget* widget = nullptr) const override;

protected:
    // Reached only for objects that have this style installed as a filter; returning true keeps
    // the event from the watched object.
    bool eventFilter(QObject* watched, QEvent* event) override;
};
