#include "page/magnet/magnet_select_view.h"

#include "media/bt_server_api.h"
#include "model/site_rule.h"
#include "page/magnet/magnet_controller.h"
#include "utils/formats.h"
#include "widget/app_bar.h"
#include "widget/buttons.h"
#include "widget/icons.h"
#include "widget/page_frame.h"
#include "widget/route_arguments.h"
#include "widget/row_list.h"
#include "widget/status_view.h"
#include "widget/theme.h"

#include <QListView>
#include <QPainter>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

namespace {

constexpr int rowHeight = 64;

// Name on the first line, size on the second, and "播放" at the end.
class FileDelegate : public RowDelegate {
public:
    explicit FileDelegate(QObject* parent) : RowDelegate(rowHeight, parent) {}
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        const QRect box = option.rect.adjusted(Theme::unit, Theme::unit / 2, -Theme::unit, -Theme::unit / 2);
        QColor surface = Theme::color(ColorRole::SurfaceContainer);
        if (option.state & QStyle::State_MouseOver)
            surface = Theme::overlay(surface, Theme::color(ColorRole::OnSurface), 0.08);
        painter->setPen(Qt::NoPen);
        painter->setBrush(surface);
        painter->drawRoundedRect(box, 12, 12);

        const QFont action = [] {
            QFont font = Theme::font(TextStyle::Label);
            font.setPixelSize(15);
            font.setWeight(QFont::Bold);
            return font;
        }();
        const QString play = QStringLiteral("播放");
        const int actionWidth = QFontMetrics(action).horizontalAdvance(play) + 3 * Theme::unit;
        const QRect text = box.adjusted(2 * Theme::unit, Theme::unit, -actionWidth, -Theme::unit);
        painter->setPen(Theme::color(ColorRole::OnSurface));
        painter->setFont(Theme::font(TextStyle::Body));
        const QFontMetrics title(painter->font());
        painter->drawText(text.adjusted(0, 0, 0, -text.height() / 2), Qt::AlignLeft | Qt::AlignVCenter,
                          title.elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideMiddle, text.width()));
        painter->setPen(Theme::color(ColorRole::OnSurfaceVariant));
        painter->setFont(Theme::font(TextStyle::BodySmall));
        painter->drawText(text.adjusted(0, text.height() / 2, 0, 0), Qt::AlignLeft | Qt::AlignVCenter,
                          index.data(Qt::UserRole).toString());
        painter->setPen(Theme::color(ColorRole::Primary));
        painter->setFont(action);
        painter->drawText(QRect(box.right() - actionWidth, box.top(), actionWidth, box.height()), Qt::AlignCenter,
                          play);
        painter->restore();
    }
};

}  // namespace

QVariant MagnetFileModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const MagnetFileEntry& file = _entries[size_t(index.row())];
    switch (role) {
        case Qt::DisplayRole:
        case Qt::ToolTipRole: return file.name;
        case Qt::UserRole:
            return QStringLiteral("文件大小:") +
                   (file.length ? Utils::getFileSizeText(*file.length) : QStringLiteral("-1"));
        default: return {};
    }
}

MagnetSelectView::MagnetSelectView(const TorrentDetailResult& result, bool returnMode, QWidget* parent)
    : Page(parent),
      _result(result),
      _returnMode(returnMode),
      _model(new MagnetFileModel(MagnetFiles::entries(result), this)),
      _list(new QListView(this)) {
    const PageFrame frame = makePageFrame(this, QStringLiteral("选择播放项目"), false);
    auto* leave = makeButton(QStringLiteral("退出"), ButtonVariant::OnAppBar, frame.bar);
    frame.bar->addWidget(leave);
    connect(leave, &QPushButton::clicked, this, [this] { Navigator::main()->close(this); });
    _list->setModel(_model);
    _list->setItemDelegate(new FileDelegate(_list));
    _list->setFrameShape(QFrame::NoFrame);
    _list->setMouseTracking(true);
    _list->viewport()->setAutoFillBackground(false);
    _list->setUniformItemSizes(true);
    connect(_list, &QListView::clicked, this, [this](const QModelIndex& index) { play(index.row()); });
    connect(_list, &QListView::activated, this, [this](const QModelIndex& index) { play(index.row()); });
    if (_model->rowCount()) {
        frame.content->addWidget(_list, 1);
    } else {
        _list->hide();
        auto* empty = new StatusView(this);
        empty->showEmpty(QStringLiteral("没有可播放的文件"), QStringLiteral("movie"));
        frame.content->addWidget(empty, 1);
    }
}

QString MagnetSelectView::addressOf(int row) const {
    return MagnetFiles::streamAddress(BTServerApi::instance().bindPort(), _result.infoHash.value_or(QString()),
                                      _model->entry(row).name);
}

void MagnetSelectView::play(int row) {
    if (row < 0 || row >= _model->rowCount()) return;
    const QString name = _model->entry(row).name;
    const QString address = addressOf(row);
    if (_returnMode) return Navigator::main()->close(this, address);
    // The picker stays beneath, so that another file can be chosen after the video page closes.
    Navigator::main()->push(
        QStringLiteral("/video"),
        RouteArguments::ofWork(SiteRule::magnetRule(name, address), MagnetController::work(name, address)), true);
}

Task<std::optional<QString>> MagnetSelectView::chooseStreamAddress(TorrentDetailResult result) {
    const QVariant chosen = co_await Navigator::main()->pushForResult(
        QStringLiteral("/magnetSelectView"),
        {{QStringLiteral("result"), QVariant::fromValue(result)}, {QStringLiteral("returnMode"), true}});
    if (!chosen.isValid() || chosen.isNull()) co_return std::nullopt;
    co_return chosen.toString();
}

Task<QString> MagnetSelectView::resolveMagnet(QString link, std::function<void(const QString&)> line) {
    BTServerApi& server = BTServerApi::instance();
    if (!server.running()) line(QStringLiteral("正在启动磁力服务..."));
    co_await server.initServer();
    if (!server.running()) throw std::runtime_error("磁力服务未启动");
    line(QStringLiteral("正在解析磁力..."));
    const std::optional<TorrentDetailResult> result = co_await server.addMagnet(link);
    if (!result) throw std::runtime_error("解析结果为空");
    const std::optional<QString> address = co_await chooseStreamAddress(*result);
    if (!address) throw std::runtime_error("未选择播放文件");
    co_return *address;
}
