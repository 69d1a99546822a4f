#include "page/rules/improt_rule_dialog.h"

#include "exchange/rule_import.h"
#include "utils/toast.h"
#include "widget/row_list.h"
#include "widget/theme.h"

#include <QApplication>
#include <QKeyEvent>
#include <QListView>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QTextLayout>
#include <QVBoxLayout>

namespace {

constexpr int rowHeight = 60;

class RuleChoices : public QAbstractListModel {
public:
    explicit RuleChoices(ImprotRuleDialogController* controller) : QAbstractListModel(controller), _c(controller) {
        connect(controller, &ImprotRuleDialogController::selectionChanged, this, [this] {
            if (rowCount() > 0) Q_EMIT dataChanged(index(0), index(rowCount() - 1), {Qt::CheckStateRole});
        });
    }
    int rowCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : int(_c->rules().size());
    }
    QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid()) return {};
        if (role == Qt::DisplayRole) return _c->rules()[size_t(index.row())].siteName.value_or(QString());
        if (role == Qt::CheckStateRole) return _c->isSelected(index.row()) ? Qt::Checked : Qt::Unchecked;
        return {};
    }

private:
    ImprotRuleDialogController* _c;
};

// The name on up to two lines, the second elided.
QStringList twoLines(const QString& text, const QFont& font, int width) {
    QTextLayout layout(text, font);
    layout.beginLayout();
    QTextLine first = layout.createLine();
    if (!first.isValid()) {
        layout.endLayout();
        return {};
    }
    first.setLineWidth(width);
    layout.endLayout();
    const QString head = text.left(first.textLength());
    const QString rest = text.mid(first.textLength());
    if (rest.isEmpty()) return {head};
    return {head, QFontMetrics(font).elidedText(rest, Qt::ElideRight, width)};
}

class ChoiceDelegate : public RowDelegate {
public:
    explicit ChoiceDelegate(QObject* parent) : RowDelegate(rowHeight, parent) {}
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        painter->save();
        const QRect row = option.rect;
        if (option.state & (QStyle::State_MouseOver | QStyle::State_HasFocus)) {
            QColor film = Theme::color(ColorRole::OnSurface);
            film.setAlphaF(option.state & QStyle::State_MouseOver ? 0.06f : 0.04f);
            painter->setRenderHint(QPainter::Antialiasing);
            painter->setPen(Qt::NoPen);
            painter->setBrush(film);
            painter->drawRoundedRect(QRectF(row).adjusted(0, 2, 0, -2), 12, 12);
        }
        QStyleOptionButton box;
        box.rect = QRect(row.left() + 12, row.center().y() - 10, 20, 20);
        box.state = QStyle::State_Enabled |
                    (index.data(Qt::CheckStateRole).toInt() == Qt::Checked ? QStyle::State_On : QStyle::State_Off);
        QApplication::style()->drawPrimitive(QStyle::PE_IndicatorCheckBox, &box, painter);
        const QFont font = Theme::font(TextStyle::Body);
        const int left = box.rect.right() + 1 + 2 * Theme::unit;
        const int width = std::max(0, row.right() - left - Theme::unit);
        const QStringList lines = twoLines(index.data().toString(), font, width);
        const int line = QFontMetrics(font).height();
        int top = row.center().y() - line * int(lines.size()) / 2;
        painter->setFont(font);
        painter->setPen(Theme::color(ColorRole::OnSurface));
        for (const QString& text : lines) {
            painter->drawText(QRect(left, top, width, line), Qt::AlignLeft | Qt::AlignVCenter, text);
            top += line;
        }
        painter->restore();
    }
};

// Asks for room for all its rows; the dialog gives it what the window has. Space and Enter flip
// the current row, as a click does.
class ChoiceList : public QListView {
public:
    using QListView::QListView;
    std::function<void(int)> toggle;
    void keyPressEvent(QKeyEvent* event) override {
        const int key = event->key();
        if ((key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter) && currentIndex().isValid()) {
            toggle(currentIndex().row());
            return;
        }
        QListView::keyPressEvent(event);
    }
    QSize sizeHint() const override {
        const int rows = model() ? model()->rowCount() : 0;
        return {480, std::min(rows, 40) * rowHeight + 2 * frameWidth()};
    }
    QSize minimumSizeHint() const override { return {240, rowHeight}; }
};

}  // namespace

// ---- controller ----

ImprotRuleDialogController::ImprotRuleDialogController(const Json& value, QObject* parent)
    : QObject(parent), _rules(RuleImport::rulesOf(value)), _selected(_rules.size(), false) {}

void ImprotRuleDialogController::toggle(int row) {
    _selected.at(size_t(row)) = !_selected.at(size_t(row));
    Q_EMIT selectionChanged();
}

void ImprotRuleDialogController::selectAll() {
    std::fill(_selected.begin(), _selected.end(), true);
    Q_EMIT selectionChanged();
}

void ImprotRuleDialogController::selectReverse() {
    _selected.flip();
    Q_EMIT selectionChanged();
}

Task<int> ImprotRuleDialogController::improt() {
    std::vector<SiteRule> chosen;
    for (size_t i = 0; i < _rules.size(); ++i)
        if (_selected[i]) chosen.push_back(_rules[i]);
    co_return co_await whileAlive(this, RuleImport::store(std::move(chosen)));
}

// ---- dialog ----

ImprotRuleDialog* ImprotRuleDialog::open(QWidget* host, const Json& value) {
    ImprotRuleDialogController* controller = nullptr;
    try {
        controller = new ImprotRuleDialogController(value);
    } catch (const std::exception&) {
        Utils::toast(QStringLiteral("格式不对"));
        return nullptr;
    }
    auto* dialog = new ImprotRuleDialog(host, controller);
    dialog->Dialog::open();
    return dialog;
}

ImprotRuleDialog::ImprotRuleDialog(QWidget* host, ImprotRuleDialogController* controller)
    : Dialog(host, QStringLiteral("导入规则")), _controller(controller) {
    auto* list = new ChoiceList(this);
    list->toggle = [controller](int row) { controller->toggle(row); };
    _list = list;
    controller->setParent(this);
    makeRowList(_list, new RuleChoices(controller), new ChoiceDelegate(_list));
    _list->setUniformItemSizes(true);
    _list->setCurrentIndex(_list->model()->index(0, 0));
    body()->addWidget(_list, 1);
    connect(_list, &QListView::clicked, controller,
            [controller](const QModelIndex& index) { controller->toggle(index.row()); });
    addButton(QStringLiteral("全选"), ButtonVariant::Text, 0, [controller] {
        controller->selectAll();
        return false;
    });
    addButton(QStringLiteral("反选"), ButtonVariant::Text, 0, [controller] {
        controller->selectReverse();
        return false;
    });
    _import = addButton(QStringLiteral("导入"), ButtonVariant::Filled, 1, [this] {
        launch(improt());
        return false;
    });
}

Task<> ImprotRuleDialog::improt() {
    const QPointer<ImprotRuleDialog> self(this);
    _import->setEnabled(false);
    try {
        const int count = co_await _controller->improt();
        Utils::toast(QStringLiteral("成功导入%1条").arg(count));
        if (self) done(1);
    } catch (const std::exception&) {
        Utils::toast(QStringLiteral("导入失败"));
        if (self) _import->setEnabled(true);
    }
}
