#include "page/manga/manga_page.h"

#include "database/profile.h"
#include "page/manga/manga_page_model.h"
#include "page/manga/manga_view.h"
#include "utils/toast.h"
#include "widget/app_bar.h"
#include "widget/buttons.h"
#include "widget/chapter_list_view.h"
#include "widget/icons.h"
#include "widget/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

namespace {

const QStringList& modeNames() {
    static const QStringList names{QStringLiteral("上下滚动"), QStringLiteral("左右翻页"), QStringLiteral("右左翻页")};
    return names;
}

void paintAsBar(QWidget* bar) {
    QPalette palette = bar->palette();
    palette.setColor(QPalette::Window, Theme::color(ColorRole::SurfaceContainer));
    palette.setColor(QPalette::WindowText, Theme::color(ColorRole::OnSurfaceVariant));
    bar->setPalette(palette);
}

}  // namespace

MangaPage::MangaPage(SiteRule rule, std::shared_ptr<SearchItem> work, QWidget* parent)
    : Page(parent),
      _model(new MangaPageModel(std::move(rule), std::move(work), this)),
      _view(new MangaView(_model, this)),
      _top(new AppBar(_model->work()->name.value_or(QString()), this)),
      _bottom(new QWidget(this)),
      _progress(new QWidget(this)),
      _slider(new QSlider(Qt::Horizontal, _progress)),
      _progressText(new QLabel(_progress)),
      _modeButton(nullptr) {
    if (Profile::instance().mangaKeepOn()) _keepOn.emplace();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(_view);
    connect(_top, &AppBar::backRequested, this, [] { Navigator::main()->back(); });
    IconButton* source = _top->addAction(QStringLiteral("swap_horiz"), QStringLiteral("换源"));
    connect(source, &QAbstractButton::clicked, this, [this] {
        _model->setShowMenu(false);
        launch(_model->changeSource());
    });

    _bottom->setAutoFillBackground(true);
    auto* buttons = new QHBoxLayout(_bottom);
    buttons->setContentsMargins(Theme::unit / 2, Theme::unit / 2, Theme::unit / 2, Theme::unit);
    buttons->setSpacing(0);
    const struct {
        const char* icon;
        const char* text;
        std::function<void()> run;
    } actions[] = {
        {"skip_previous", "上一章",
         [this] {
             const int index = int(_model->work()->durChapterIndex.value_or(0)) - 1;
             if (index < 0) return Utils::toast(QStringLiteral("已经是第一章了"));
             launch([](QPointer<MangaPageModel> model, int index) -> Task<> {
                 if (model) co_await model->openChapter(index);
             }(_model, index));
         }},
        {"toc", "目录", [this] { openChapters(); }},
        {"linear_scale", "进度",
         [this] {
             _model->setShowMenu(false);
             _model->setShowProgress(true);
         }},
        {"chrome_reader_mode", "模式", [this] { openModeMenu(); }},
        {"skip_next", "下一章",
         [this] {
             const int index = int(_model->work()->durChapterIndex.value_or(0)) + 1;
             if (index >= _model->chapterCount()) return Utils::toast(QStringLiteral("已经是最后一章了"));
             launch([](QPointer<MangaPageModel> model, int index) -> Task<> {
                 if (model) co_await model->openChapter(index);
             }(_model, index));
         }},
    };
    for (const auto& action : actions) {
        QPushButton* button = makeButton(QString::fromUtf8(action.text), ButtonVariant::Text, _bottom);
        button->setIcon(Icons::icon(QString::fromUtf8(action.icon), ColorRole::Primary));
        connect(button, &QPushButton::clicked, this, action.run);
        buttons->addWidget(button, 1);
        if (QString::fromUtf8(action.text) == u"模式") _modeButton = button;
    }

    _progress->setAutoFillBackground(true);
    auto* progress = new QHBoxLayout(_progress);
    progress->setContentsMargins(2 * Theme::unit, Theme::unit, 2 * Theme::unit, Theme::unit);
    progress->setSpacing(2 * Theme::unit);
    _progressText->setFont(Theme::font(TextStyle::Label));
    _progressText->setTextFormat(Qt::PlainText);
    _progressText->setMinimumWidth(56);
    _progressText->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    progress->addWidget(_slider, 1);
    progress->addWidget(_progressText);
    connect(_slider, &QSlider::valueChanged, this, [this](int value) {
        const auto& images = _model->images();
        const int current = _model->currentIndex();
        if (current < 0 || current >= int(images.size())) return;
        const GroupList& image = images[size_t(current)];
        const int target = image.endIndex - image.chapterCount + value - 1;
        if (target != current) _view->showImage(target, false);
    });

    const auto recolour = [this] {
        paintAsBar(_bottom);
        paintAsBar(_progress);
    };
    recolour();
    connect(&Theme::instance(), &Theme::changed, this, recolour);
    connect(_model, &MangaPageModel::menuChanged, this, &MangaPage::showBars);
    connect(_model, &MangaPageModel::currentIndexChanged, this, &MangaPage::showProgressValue);
    connect(_model, &MangaPageModel::imagesChanged, this, &MangaPage::showProgressValue);
    connect(_view, &MangaView::middleTapped, this, [this] {
        if (_model->showProgress())
            _model->setShowProgress(false);
        else
            _model->setShowMenu(!_model->showMenu());
    });
    connect(_view, &MangaView::edgeTapped, this, [this] { _model->setShowMenu(false); });
    showBars();
    setFocusProxy(_view);  // the keys reach the pictures from the start, however the page is opened
    _view->setFocus();
    launch(_model->start());
}

MangaPage::~MangaPage() {
    if (!_model->images().empty()) _model->savePosition();
}

void MangaPage::setMode(int mode) {
    Profile::instance().setMangaDirection(mode);
    _view->setMode(mode);
}

void MangaPage::openModeMenu() {
    auto* menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    for (int mode = 0; mode < int(modeNames().size()); ++mode) {
        QAction* action = menu->addAction(modeNames()[mode]);
        action->setCheckable(true);
        action->setChecked(_view->mode() == mode);
        connect(action, &QAction::triggered, this, [this, mode] { setMode(mode); });
    }
    menu->addSeparator();
    QAction* info = menu->addAction(QStringLiteral("显示页码"));
    info->setCheckable(true);
    info->setChecked(Profile::instance().showMangaInfo());
    connect(info, &QAction::toggled, this, [this](bool on) {
        Profile::instance().setShowMangaInfo(on);
        _view->update();
    });
    QAction* keepOn = menu->addAction(QStringLiteral("屏幕常亮"));
    keepOn->setCheckable(true);
    keepOn->setChecked(Profile::instance().mangaKeepOn());
    connect(keepOn, &QAction::toggled, this, [this](bool on) {
        Profile::instance().setMangaKeepOn(on);
        if (on)
            _keepOn.emplace();
        else
            _keepOn.reset();
    });
    connect(menu, &QMenu::aboutToHide, _view, qOverload<>(&QWidget::setFocus));
    const QWidget* anchor = _modeButton ? _modeButton : _bottom;
    const QSize hint = menu->sizeHint();
    menu->popup(anchor->mapToGlobal(QPoint((anchor->width() - hint.width()) / 2, -hint.height())));
}

void MangaPage::openChapters() {
    _model->setShowMenu(false);
    launch(chapters());
}

Task<> MangaPage::chapters() {
    const QPointer<MangaPage> self(this);
    const std::optional<QVariant> picked = co_await Utils::showChapterBottomSheet(
        this, _model->work(), [](ChapterSheet& sheet, int index) { sheet.closeWith(index); });
    if (!self || !picked) co_return;
    co_await _model->openChapter(picked->toInt());
}

void MangaPage::showBars() {
    _top->setVisible(_model->showMenu());
    _bottom->setVisible(_model->showMenu());
    _progress->setVisible(_model->showProgress());
    placeBars();
    _top->raise();
    _bottom->raise();
    _progress->raise();
    showProgressValue();
    if (!_model->showMenu()) _view->setFocus();
}

void MangaPage::showProgressValue() {
    const auto& images = _model->images();
    const int current = _model->currentIndex();
    const bool any = current >= 0 && current < int(images.size());
    const QSignalBlocker blocker(_slider);
    _slider->setEnabled(any);
    if (!any) {
        _slider->setRange(0, 0);
        _progressText->clear();
        return;
    }
    const GroupList& image = images[size_t(current)];
    _slider->setRange(1, std::max(1, image.chapterCount));
    _slider->setValue(image.positionInChapter());
    _progressText->setText(QStringLiteral("%1/%2").arg(image.positionInChapter()).arg(image.chapterCount));
}

void MangaPage::placeBars() {
    _top->setGeometry(0, 0, width(), _top->sizeHint().height());
    const int bottomHeight = _bottom->sizeHint().height();
    _bottom->setGeometry(0, height() - bottomHeight, width(), bottomHeight);
    const int progressHeight = _progress->sizeHint().height();
    const int above = _bottom->isVisible() ? bottomHeight : 0;
    _progress->setGeometry(0, height() - above - progressHeight, width(), progressHeight);
}

void MangaPage::resizeEvent(QResizeEvent* event) {
    Page::resizeEvent(event);
    placeBars();
}
