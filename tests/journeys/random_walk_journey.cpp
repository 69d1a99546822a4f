// A seeded random walk of clicks and keys over the whole program, against a sample site that delays, cuts and
// garbles its answers: it passes when nothing crashes, nothing trips the sanitizers and the window still answers.
// KORVI_WALK_SEED replays a walk, KORVI_WALK_STEPS sets its length. The answers' timing varies from run to run,
// so a replay takes the same first steps and may part from the failed walk later.
#include "journey.h"

#include "database/favorite_item.h"
#include "database/site_rule_manage.h"
#include "library.h"
#include "media/player_instance.h"
#include "platform/launcher.h"
#include "sample_site.h"
#include "support/run_task.h"
#include "widget/dialog.h"
#include "widget/navigation.h"
#include "widget/navigator.h"
#include "widget/route_arguments.h"
#include "widget/toast_overlay.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QDesktopServices>
#include <QFileDialog>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTabBar>
#include <QTextEdit>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <nlohmann/json.hpp>
#include <random>
#include <thread>

namespace {

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr int defaultSteps = 5000;
#else
constexpr int defaultSteps = 1000;  // the plain CI run keeps its time down; the sanitizer run walks the full length
#endif
#else
constexpr int defaultSteps = 1000;
#endif

unsigned envNumber(const char* name, unsigned fallback) {
    bool ok = false;
    const unsigned value = qEnvironmentVariable(name).toUInt(&ok);
    return ok ? value : fallback;
}

// Entries that would open the system's file dialog: the walk leaves them alone.
bool opensFileDialog(const QString& text) {
    return text == QStringLiteral("本地导入") || text == QStringLiteral("恢复");
}

// Takes what would leave the process (a browser, a file dialog) and keeps it in.
class Containment : public QObject {
    Q_OBJECT
public:
    Containment()
        : _open([this](const QUrl& url) {
              ++launched;
              std::printf("walk: kept from opening %s\n", qPrintable(url.toString()));
              return true;
          }),
          _override(_open) {
        for (const char* scheme : {"http", "https", "file", "mailto"})
            QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), this, "keep");
        qApp->installEventFilter(this);
    }
    ~Containment() override {
        for (const char* scheme : {"http", "https", "file", "mailto"})
            QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
    }
    int launched = 0;
    int fileDialogs = 0;

public Q_SLOTS:
    void keep(const QUrl& url) { _open(url); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show)
            if (auto* dialog = qobject_cast<QFileDialog*>(watched)) {
                ++fileDialogs;
                QTimer::singleShot(0, dialog, &QDialog::reject);
            }
        return false;
    }

private:
    std::function<bool(const QUrl&)> _open;
    Launcher::Override _override;
};

// One walk: each step is queued on the event loop, so that a step which opens a nested loop (a menu's exec)
// does not stop the walk.
class Walker : public QObject {
public:
    // `openWork(n)` opens the detail page of the n-th of `works` works, as a click on the shelf would.
    Walker(Shell* shell, unsigned seed, int steps, int works, std::function<void(int)> openWork)
        : _shell(shell), _random(seed), _steps(steps), _works(works), _openWork(std::move(openWork)) {}

    void start() {
        QTimer::singleShot(0, this, [this] { step(); });
    }
    bool done() const { return _done; }
    std::atomic<int> taken{0};

private:
    int below(int bound) { return std::uniform_int_distribution(0, std::max(0, bound - 1))(_random); }

    QWidget* window() const {
        if (QWidget* popup = QApplication::activePopupWidget()) return popup;
        if (QWidget* modal = QApplication::activeModalWidget()) return modal;
        if (QWidget* overlay = topOverlay()) return overlay;
        return _shell;
    }

    // The dialog or panel that lies uppermost over the window; what lies under its shade is out of reach.
    QWidget* topOverlay() const {
        if (!_shell || Scrim::openCount() == 0) return nullptr;
        const QObjectList& children = _shell->children();
        for (auto child = children.rbegin(); child != children.rend(); ++child)
            if (auto* widget = qobject_cast<QWidget*>(*child);
                widget && widget->isVisible() && (qobject_cast<Dialog*>(widget) || qobject_cast<SidePanel*>(widget)))
                return widget;
        return nullptr;
    }

    static bool usable(const QWidget* widget) {
        return widget->isVisible() && widget->isEnabled() && !widget->visibleRegion().isEmpty();
    }

    void step() {
        if (!_shell) return;
        if (taken >= _steps) {
            // Closes what the walk left open, so that every nested loop returns before the walk ends.
            if (QWidget* open = QApplication::activePopupWidget() ? QApplication::activePopupWidget()
                                                                  : QApplication::activeModalWidget()) {
                open->close();
                QTimer::singleShot(20, this, [this] { step(); });
                return;
            }
            if (QWidget* overlay = topOverlay()) {
                if (auto* dialog = qobject_cast<Dialog*>(overlay))
                    dialog->done(Dialog::dismissed);
                else
                    static_cast<SidePanel*>(overlay)->closePanel();
                QTimer::singleShot(300, this, [this] { step(); });
                return;
            }
            _done = true;
            return;
        }
        const int number = ++taken;
        QTimer::singleShot(below(40), this, [this] { step(); });
        act(number);
    }

    void act(int number) {
        QWidget* top = window();
        const int roll = below(100);
        // Going back is a little more likely than any other single step, so that the walk does not stay deep.
        const bool deep = Navigator::main() && Navigator::main()->depth() > 1;
        if (roll < (deep || top != _shell ? 9 : 1)) return key(number, top, Qt::Key_Escape);
        if (roll < 22) {
            static constexpr Qt::Key keys[] = {Qt::Key_Return, Qt::Key_Up,       Qt::Key_Down, Qt::Key_Left,
                                               Qt::Key_Right,  Qt::Key_PageDown, Qt::Key_Tab,  Qt::Key_F5};
            return key(number, top, keys[below(int(std::size(keys)))]);
        }
        if (auto* menu = qobject_cast<QMenu*>(top)) return chooseInMenu(number, menu);
        // The walk empties the shelf sooner or later; now and then a work is opened anyway, so that every stretch
        // of the walk reaches the readers and players.
        if (!deep && top == _shell && Scrim::openCount() == 0 && roll >= 60 && roll < 90 && _works > 0) {
            const int which = below(_works);
            log(number, QStringLiteral("opens work %1 as from the shelf").arg(which));
            return _openWork(which);
        }
        // From the home screen the shelf is chosen now and then: its works lead to the readers and players.
        if (!deep && top == _shell && roll >= 90)
            for (NavigationBase* navigation : _shell->findChildren<NavigationBase*>())
                if (const QRect at = navigation->destinationRect(QStringLiteral("收藏"));
                    usable(navigation) && at.isValid())
                    return click(number, navigation, Qt::LeftButton, at.center());

        // A toast lets every click through to what lies under it, but it hides that from `visibleRegion`.
        std::vector<QPointer<QWidget>> toasts;
        for (QWidget* overlay : top->findChildren<ToastOverlay*>(Qt::FindDirectChildrenOnly))
            if (overlay->isVisible()) toasts.emplace_back(overlay)->hide();
        std::vector<QWidget*> targets;
        std::vector<std::pair<QWidget*, QPoint>> rows;
        for (QWidget* widget : top->findChildren<QWidget*>()) {
            if (!usable(widget)) continue;
            if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
                if (!opensFileDialog(button->text()) && !opensFileDialog(button->toolTip())) targets.push_back(widget);
            } else if (qobject_cast<QLineEdit*>(widget) || qobject_cast<QTextEdit*>(widget) ||
                       qobject_cast<QPlainTextEdit*>(widget) || qobject_cast<QTabBar*>(widget) ||
                       qobject_cast<NavigationBase*>(widget)) {
                targets.push_back(widget);
            } else if (auto* view = qobject_cast<QAbstractItemView*>(widget); view && usable(view->viewport())) {
                // Rows are what a person clicks in a list: each shown row counts as a target of its own.
                const QRect shown = view->viewport()->rect();
                QAbstractItemModel* model = view->model();
                for (int row = 0; model && row < std::min(model->rowCount(view->rootIndex()), 60); ++row)
                    if (const QRect at = view->visualRect(model->index(row, 0, view->rootIndex()));
                        shown.intersects(at))
                        rows.push_back({view->viewport(), at.intersected(shown).center()});
                targets.push_back(view->viewport());
            }
        }
        for (const QPointer<QWidget>& overlay : toasts)
            if (overlay) overlay->show();
        if (targets.empty()) return key(number, top, Qt::Key_Escape);
        if (!rows.empty() && below(2) == 0) {
            const auto& [viewport, at] = rows[size_t(below(int(rows.size())))];
            return click(number, viewport, roll < 26 ? Qt::RightButton : Qt::LeftButton, at);
        }
        QWidget* target = targets[size_t(below(int(targets.size())))];
        if (roll < 30) return click(number, target, Qt::RightButton);
        if (qobject_cast<QLineEdit*>(target) || qobject_cast<QTextEdit*>(target) ||
            qobject_cast<QPlainTextEdit*>(target))
            return type(number, target);
        if (auto* tabs = qobject_cast<QTabBar*>(target); tabs && tabs->count() > 0)
            return click(number, target, Qt::LeftButton, tabs->tabRect(below(tabs->count())).center());
        click(number, target, Qt::LeftButton);
    }

    static QString describe(const QWidget* widget) {
        QString text;
        if (const auto* button = qobject_cast<const QAbstractButton*>(widget)) text = button->text();
        if (text.isEmpty()) text = widget->toolTip();
        if (text.isEmpty()) text = widget->accessibleName();
        return QStringLiteral("%1 \"%2\"").arg(QString::fromLatin1(widget->metaObject()->className()), text);
    }

    void log(int number, const QString& what) const {
        std::printf("walk %d [%s]: %s\n", number,
                    qPrintable(Navigator::main() ? Navigator::main()->currentRouteName() : QString()),
                    qPrintable(what));
        std::fflush(stdout);
    }

    void key(int number, QWidget* top, Qt::Key key) {
        QWidget* receiver = QApplication::focusWidget();
        if (!receiver || receiver->window() != top->window()) receiver = top;
        log(number, QStringLiteral("key %1 on %2").arg(QKeySequence(key).toString(), describe(receiver)));
        QTest::keyClick(receiver, key);
    }

    void click(int number, QWidget* target, Qt::MouseButton button, QPoint at = {}) {
        if (at.isNull()) {
            const QRect area = target->rect();
            // Item views and bars are clicked anywhere on them; buttons in their middle.
            at = qobject_cast<QAbstractButton*>(target) ? area.center()
                                                        : QPoint(below(area.width()), below(area.height()));
        }
        log(number,
            QStringLiteral("%1 click on %2 at %3,%4")
                .arg(button == Qt::RightButton ? QStringLiteral("right") : QStringLiteral("left"), describe(target))
                .arg(at.x())
                .arg(at.y()));
        QTest::mouseClick(target, button, {}, at);
    }

    void chooseInMenu(int number, QMenu* menu) {
        std::vector<QAction*> entries;
        for (QAction* action : menu->actions())
            if (action->isVisible() && action->isEnabled() && !action->isSeparator() &&
                !opensFileDialog(action->text()))
                entries.push_back(action);
        if (entries.empty()) return key(number, menu, Qt::Key_Escape);
        QAction* chosen = entries[size_t(below(int(entries.size())))];
        log(number, QStringLiteral("menu entry \"%1\"").arg(chosen->text()));
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(chosen).center());
    }

    void type(int number, QWidget* field) {
        static const QStringList texts{QStringLiteral("山海"),   QStringLiteral("示例"), QStringLiteral("ab"),
                                       QStringLiteral("第一章"), QStringLiteral("x1"),   QStringLiteral("漫画 7")};
        const QString text = texts[below(int(texts.size()))];
        log(number, QStringLiteral("type \"%1\" into %2").arg(text, describe(field)));
        field->setFocus();
        // Chinese arrives from an input method, as a committed text; ASCII from the keys.
        if (text.front().unicode() < 0x80) {
            QTest::keyClicks(field, text);
        } else {
            QInputMethodEvent commit;
            commit.setCommitString(text);
            QApplication::sendEvent(field, &commit);
        }
        if (below(2) == 0) QTest::keyClick(field, Qt::Key_Return);
    }

    QPointer<Shell> _shell;
    std::mt19937 _random;
    int _steps;
    int _works;
    std::function<void(int)> _openWork;
    bool _done = false;
};

class RandomWalkJourney : public Journey {
protected:
    void SetUp() override {
        PlayerInstance::setAudioOutput(QStringLiteral("null"));
        site.setHostile(seed);
        site.start();
    }

    // The rules of the kinds of work the walk reads; the feed's rule stays out, its page holds a web view.
    void importRules() {
        for (const QString& id : SampleSite::ruleIds())
            if (id != QStringLiteral("sample-feed"))
                runTask(SiteRuleManage::update(SiteRule::fromJson(JsonText::parse(QByteArrayView(site.rule(id))))));
        // One work of each kind on the shelf, so that the walk reaches every reader and player.
        const auto& library = Sample::library();
        const auto shelve = [this](const char* site, const char* siteId, const QString& name, const QString& url,
                                   std::int64_t type) {
            SearchItem work = SearchItem::create({.siteName = QString::fromUtf8(site),
                                                  .siteId = QString::fromLatin1(siteId),
                                                  .name = name,
                                                  .url = url,
                                                  .siteType = type});
            runTask(FavoriteManage::update(work));
            rules.push_back(*runTask(SiteRuleManage::findSiteRuleWithId(work.siteId)));
            works.push_back(std::move(work));
        };
        shelve("示例书屋", "sample-novel", library.books.at(0).title,
               QStringLiteral("/novel/book/%1").arg(library.books.at(0).id), SiteType::novel);
        shelve("示例漫画", "sample-comic", library.comics.at(0).title,
               QStringLiteral("/comic/%1").arg(library.comics.at(0).id), SiteType::comic);
        shelve("示例有声", "sample-audio", library.audio.at(0).title,
               QStringLiteral("/audio/%1").arg(library.audio.at(0).id), SiteType::audio);
        shelve("示例影院", "sample-video", library.videos.at(0).title,
               QStringLiteral("/video/%1").arg(library.videos.at(0).id), SiteType::video);
    }

    // Pages that would create a web view open as an empty page in the walk.
    void keepWebViewsOut() {
        for (const char* route : {"/login", "/rss"})
            navigator()->addRoute(QString::fromLatin1(route), [](const QVariantMap&) {
                auto* page = new Page;
                QTimer::singleShot(0, page, [page] { Navigator::main()->close(page); });
                return page;
            });
    }

    // Opens the detail page of one of the works put on the shelf, with a copy of the work as the shelf would.
    void openWork(int which) {
        navigator()->push(
            QStringLiteral("/detail"),
            RouteArguments::ofWork(rules.at(size_t(which)), std::make_shared<SearchItem>(works.at(size_t(which)))));
    }

    std::vector<SearchItem> works;
    std::vector<SiteRule> rules;  // the rule of each work, read before the walk
    const unsigned seed = envNumber("KORVI_WALK_SEED", 20261229);
    const int steps = int(envNumber("KORVI_WALK_STEPS", defaultSteps));
    SampleSite site;
};

}  // namespace

TEST_F(RandomWalkJourney, FiveThousandClicksAndKeysAgainstAHostileSiteLeaveTheWindowAnswering) {
    std::printf("walk: seed %u, %d steps (KORVI_WALK_SEED, KORVI_WALK_STEPS)\n", seed, steps);
    Containment containment;
    launch();
    keepWebViewsOut();
    importRules();

    Walker walker(_shell, seed, steps, int(works.size()), [this](int which) { openWork(which); });
    // A step that never returns is a hang: it ends the process with the step that hung.
    std::atomic<bool> finished{false};
    std::thread watchdog([&] {
        int last = -1;
        auto since = std::chrono::steady_clock::now();
        while (!finished) {
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            if (walker.taken != last) {
                last = walker.taken;
                since = std::chrono::steady_clock::now();
            } else if (std::chrono::steady_clock::now() - since > std::chrono::seconds(90)) {
                std::fprintf(stderr, "walk: step %d has not returned for 90 s (seed %u)\n", last, seed);
                std::abort();
            }
        }
    });
    walker.start();
    const bool walked = waitUntil([&] { return walker.done(); }, 3600 * 1000);
    finished = true;
    watchdog.join();
    ASSERT_TRUE(walked);
    EXPECT_EQ(containment.fileDialogs, 0) << "a file dialog was opened";

    // The window still answers: back to the home screen, and a tab opens.
    ASSERT_TRUE(_shell && _shell->isVisible());
    // A page that holds unsaved work asks before it goes; it is closed without asking here.
    for (int n = 0; n < 40 && navigator()->depth() > 1; ++n) {
        navigator()->close(navigator()->currentPage());
        waitUntil([] { return false; }, 50);
        for (QWidget* open = QApplication::activeModalWidget(); open; open = QApplication::activeModalWidget()) {
            open->close();
            waitUntil([] { return false; }, 20);
        }
    }
    EXPECT_EQ(navigator()->depth(), 1) << navigator()->currentRouteName().toStdString();
    openTab(QStringLiteral("我的"));
    bool answered = false;
    QTimer::singleShot(0, [&answered] { answered = true; });
    EXPECT_TRUE(waitUntil([&] { return answered; }, 5000));
    std::printf("walk: %d steps, %d addresses kept in\n", int(walker.taken), containment.launched);
}

#include "random_walk_journey.moc"
