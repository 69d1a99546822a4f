// The reader's colour picker: a few reading colours, hue, saturation and value sliders, and the colour's hex code.
#pragma once
#include <QColor>
#include <QWidget>

class QLineEdit;
class QSlider;

class ColourPicker : public QWidget {
    Q_OBJECT
public:
    explicit ColourPicker(QColor initial, QWidget* parent = nullptr);

    QColor colour() const { return _colour; }
    void setColour(QColor colour);

Q_SIGNALS:
    void colourChanged(QColor colour);

private:
    void display(QColor colour);  // every control shows `colour`, without echoing back

    QColor _colour;
    QSlider* _hue;
    QSlider* _saturation;
    QSlider* _value;
    QLineEdit* _code;
    QWidget* _preview;
    bool _showing = false;
};
