// The title at the head of the script dialogs: plain text that wraps, in the surface's text colour.
#pragma once
#include <QString>

class QLabel;
class QWidget;

QLabel* makeHeaderTitle(const QString& text, QWidget* parent);
