// A multi-line text field that grows with its text, wrapped lines included, between a least and a most
// number of lines, and scrolls beyond.
#pragma once
#include <QPlainTextEdit>

class GrowingField : public QPlainTextEdit {
    Q_OBJECT
public:
    GrowingField(const QString& hint, int minLines, int maxLines, QWidget* parent = nullptr);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void fit();

    int _minLines;
    int _maxLines;
};
