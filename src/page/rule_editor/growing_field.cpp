/*
 * Sizes a text field by laying its text out anew on each textChanged signal and each resize, in
 * fit(), and fixing the height to the lines counted.
 */
#include "page/rule_editor/growing_field.h"

#include "widget/theme.h"

#include <QTextBlock>
#include <QTextLayout>

GrowingField::GrowingField(const QString& hint, int minLines, int maxLines, QWidget* parent)
    : QPlainTextEdit(parent), _minLines(minLines), _maxLines(maxLines) {
    setPlaceholderText(hint);
    setAccessibleName(hint);
    setTabChangesFocus(true);
    setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(this, &QPlainTextEdit::textChanged, this, &GrowingField::fit);
    fit();
}

void GrowingField::resizeEvent(QResizeEvent* event) {
    QPlainTextEdit::resizeEvent(event);
    fit();
}

void GrowingField::fit() {
    const qreal width = viewport()->width() - 2 * document()->documentMargin();
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    int lines = 0;
    // Counting stops at the most lines shown, so that a long text costs no more than a short one.
    for (QTextBlock block = document()->begin(); block.isValid() && lines < _maxLines; block = block.next()) {
        // Each block gets a throwaway layout with the field's font and wrap mode; only its first
        // 4096 characters count.
        QTextLayout layout(block.text().left(4096), font());
        layout.setTextOption(option);
        layout.beginLayout();
        int blockLines = 0;
        while (lines + blockLines < _maxLines) {
            QTextLine line = layout.createLine();
            if (!line.isValid()) break;
            // The floor of 20 leaves a width to wrap at while the viewport is narrower than its
            // margins.
            line.setLineWidth(std::max<qreal>(width, 20));
            ++blockLines;
        }
        layout.endLayout();
        // An empty block still takes up a line.
        lines += std::max(blockLines, 1);
    }
    // With limits 3 and 100, a single line of text still gets the height of 3.
    const int shown = std::clamp(lines, _minLines, _maxLines);
    const QMargins frame = contentsMargins();
    setFixedHeight(shown * fontMetrics().lineSpacing() + int(2 * document()->documentMargin()) + frame.top() +
                   frame.bottom() + 2);
}
