#include "page/rule_editor/rule_form_view.h"

#include "page/rule_editor/edit_site_controller.h"
#include "page/rule_editor/field_rows.h"
#include "widget/controls.h"
#include "widget/icons.h"
#include "widget/page_frame.h"
#include "widget/pressable.h"
#include "widget/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QVBoxLayout>

namespace {

void paintFilled(QWidget* widget, bool hovered, bool pressed) {
    QPainter painter(widget);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    QColor fill = Theme::color(ColorRole::SurfaceContainerHigh);
    if (pressed)
        fill = Theme::overlay(fill, Theme::color(ColorRole::OnSurface), 0.12);
    else if (hovered)
        fill = Theme::overlay(fill, Theme::color(ColorRole::OnSurface), 0.08);
    painter.setBrush(fill);
    painter.drawRoundedRect(QRectF(widget->rect()), 5, 5);
}

// The rounded box of a switch row: the switch's own text, then the switch.
class SwitchBox : public QWidget {
public:
    SwitchBox(const QString& text, QWidget* parent = nullptr) : QWidget(parent), _switch(new Switch(this)) {
        auto* layout = new QHBoxLayout(this);
        layout->setContentsMargins(10, 2, 10, 2);
        auto* caption = new QLabel(text, this);
        caption->setTextFormat(Qt::PlainText);
        QFont font = Theme::font(TextStyle::Body);
        font.setWeight(QFont::Medium);
        caption->setFont(font);
        layout->addWidget(caption, 1);
        layout->addWidget(_switch);
        _switch->setAccessibleName(text);
        connect(&Theme::instance(), &Theme::changed, this, qOverload<>(&QWidget::update));
    }
    Switch* toggle() const { return _switch; }

protected:
    void paintEvent(QPaintEvent*) override { paintFilled(this, false, false); }

private:
    Switch* _switch;
};

// The box of a chooser row: the current value's name and a drop-down arrow; a click offers the names.
class ChooserBox : public Pressable {
public:
    explicit ChooserBox(QWidget* parent = nullptr) : Pressable(parent) {
        setFocusPolicy(Qt::StrongFocus);
        setCursor(Qt::PointingHandCursor);
        setFixedHeight(35);
        connect(&Theme::instance(), &Theme::changed, this, qOverload<>(&QWidget::update));
    }
    void setText(const QString& text) {
        _text = text;
        setAccessibleName(text);
        update();
    }
    QString text() const { return _text; }
    QSize sizeHint() const override { return {200, 35}; }

protected:
    void paintEvent(QPaintEvent*) override {
        paintFilled(this, isHovered(), isPressed());
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        if (hasFocus()) {
            painter.setPen(QPen(Theme::color(ColorRole::Primary), 1.5));
            painter.drawRoundedRect(QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75), 5, 5);
        }
        painter.setFont(Icons::font(Icons::Shape::Filled, 22));
        painter.setPen(Theme::color(ColorRole::OnSurfaceVariant));
        painter.drawText(QRect(width() - 32, 0, 28, height()), Qt::AlignCenter, QStringLiteral("arrow_drop_down"));
        const QFont font = Theme::font(TextStyle::Body);
        painter.setFont(font);
        painter.setPen(Theme::color(ColorRole::OnSurface));
        const QRect box(10, 0, width() - 44, height());
        painter.drawText(box, Qt::AlignLeft | Qt::AlignVCenter,
                         QFontMetrics(font).elidedText(_text, Qt::ElideRight, box.width()));
    }

private:
    QString _text;
};

}  // namespace

RuleFormView::RuleFormView(EditSiteTabController* controller, std::vector<RuleForm::Row> rows, QWidget* parent)
    : QScrollArea(parent), _controller(controller), _rows(std::move(rows)) {
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* content = new QWidget(this);
    content->setAutoFillBackground(false);
    viewport()->setAutoFillBackground(false);
    auto* column = new QVBoxLayout(content);
    // The last rows scroll clear of the floating buttons (four of them, 80 pixels above the bottom) and of
    // the mini player beside them.
    column->setContentsMargins(15, 20, 15, 320);
    column->setSpacing(0);
    for (size_t i = 0; i < _rows.size(); ++i) {
        QWidget* widget = build(_rows[i]);
        if (_rows[i].pairsWithNext && i + 1 < _rows.size()) {
            auto* line = new QHBoxLayout;
            line->setSpacing(30);
            line->addWidget(widget, 1);
            line->addWidget(build(_rows[++i]), 1);
            column->addLayout(line);
        } else if (_rows[i].kind == RuleForm::Kind::Chooser) {
            auto* line = new QHBoxLayout;
            line->setSpacing(30);
            line->addWidget(widget, 1);
            line->addStretch(1);
            column->addLayout(line);
        } else {
            column->addWidget(widget);
        }
    }
    column->addStretch();
    setWidget(centredColumn(content));
    content->setAutoFillBackground(false);  // the surface under it shows through
    connect(controller, &EditSiteTabController::ruleChanged, this, &RuleFormView::refresh);
    refresh();
}

void RuleFormView::refresh() {
    for (const auto& refresher : _refreshers) refresher();
}

QWidget* RuleFormView::build(const RuleForm::Row& row) {
    EditSiteTabController* controller = _controller;
    QWidget* built = nullptr;
    switch (row.kind) {
        case RuleForm::Kind::Divider: {
            auto* line = new QFrame;
            line->setFrameShape(QFrame::HLine);
            line->setFixedHeight(1);
            auto* holder = new QWidget;
            auto* layout = new QVBoxLayout(holder);
            layout->setContentsMargins(0, 4, 0, 14);
            layout->addWidget(line);
            built = holder;
            break;
        }
        case RuleForm::Kind::Text: {
            const bool level = bool(row.number);
            const QString initial = level ? QString::number(row.number(controller->siteRule())->value_or(0))
                                          : row.text(controller->siteRule())->value_or(QString());
            auto* item = new EditBuildItem(row.label, initial, [controller, row, level](const QString& typed) {
                if (level)
                    controller->applyLevel(typed);
                else
                    controller->applyTyped(*row.text(controller->siteRule()), typed);
            });
            item->field()->setAccessibleName(row.label);
            built = item;
            break;
        }
        case RuleForm::Kind::Field: {
            auto* item = new EditBuildItemToEdit(
                row.key,
                [controller, row](std::optional<QString> edited) {
                    controller->applyEdited(*row.text(controller->siteRule()), edited);
                },
                row.label, QString());
            item->preview()->setMasked(row.masked);
            item->preview()->setAccessibleName(row.label);
            _refreshers.push_back(
                [item, controller, row] { item->setContent(row.text(controller->siteRule())->value_or(QString())); });
            built = item;
            break;
        }
        case RuleForm::Kind::Switch: {
            auto* box = new SwitchBox(row.key);
            Switch* toggle = box->toggle();
            connect(toggle, &QAbstractButton::clicked, this,
                    [controller, row](bool on) { controller->applyFlag(*row.flag(controller->siteRule()), on); });
            _refreshers.push_back([toggle, controller, row] {
                const QSignalBlocker quiet(toggle);
                toggle->setChecked(row.flag(controller->siteRule())->value_or(row.flagDefault));
            });
            toggle->setCheckable(true);
            built = new EditBuildItemCustom(box, row.label);
            break;
        }
        case RuleForm::Kind::Chooser: {
            auto* box = new ChooserBox;
            const QStringList names = RuleForm::choiceNames(row.choices);
            _refreshers.push_back([box, controller, row, names] {
                const Int value = *row.number(controller->siteRule());
                const std::int64_t shown = value.value_or(0);
                if (row.choices == RuleForm::Choices::SiteType)
                    box->setText(SiteType::label(shown));
                else
                    box->setText(shown >= 0 && shown < names.size() ? names[int(shown)] : QStringLiteral("未知"));
            });
            connect(box, &Pressable::clicked, this, [this, box, controller, row, names] {
                auto* menu = new QMenu(this);
                menu->setAttribute(Qt::WA_DeleteOnClose);
                const Int value = *row.number(controller->siteRule());
                for (int i = 0; i < names.size(); ++i) {
                    QAction* action = menu->addAction(names[i]);
                    action->setCheckable(true);
                    action->setChecked(value == std::int64_t(i));
                    connect(action, &QAction::triggered, controller,
                            [controller, row, i] { controller->applyChoice(*row.number(controller->siteRule()), i); });
                }
                menu->addSeparator();
                menu->addAction(QStringLiteral("返回"));
                menu->popup(box->mapToGlobal(QPoint(0, box->height())));
            });
            built = new EditBuildItemCustom(box, row.label);
            break;
        }
    }
    if (row.shown)
        _refreshers.push_back([built, controller, row] { built->setVisible(row.shown(controller->siteRule())); });
    return built;
}
