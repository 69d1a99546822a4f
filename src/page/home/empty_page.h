// The page opened for a work whose kind the program cannot show.
#pragma once
#include "widget/navigator.h"

class EmptyPage : public Page {
    Q_OBJECT
public:
    explicit EmptyPage(QWidget* parent = nullptr);
};
