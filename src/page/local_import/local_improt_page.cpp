/*
 * Reads a local txt or epub file into a book, lets its name, authors and cover be edited, and
 * stores it on request. Opening the page starts parse(), which fills _book; the rows change that
 * copy through apply(), showBook() draws it again, and add() hands it to the store. One _busy flag
 * keeps parse() and add() from running at the same time.
 */
#include "page/local_import/local_improt_page.h"

#include "page/rule_editor/field_rows.h"
#include "utils/background.h"
#include "utils/toast.h"
#include "widget/app_bar.h"
#include "widget/buttons.h"
#include "widget/page_frame.h"
#include "widget/status_view.h"
#include "widget/theme.h"

#include <QFileInfo>
#include <QLabel>
#include <QVBoxLayout>

LocalImprotPage::LocalImprotPage(QString filePath, QString extensionName, QWidget* parent)
    : Page(parent),
      _filePath(std::move(filePath)),
      _extensionName(std::move(extensionName)),
      _summary(new QLabel(this)),
      _status(new StatusView(this)) {
    const PageFrame frame = makePageFrame(this, QStringLiteral("本地导入"));
    QPushButton* test = makeButton(QStringLiteral("测试"), ButtonVariant::OnAppBar, frame.bar);
    QPushButton* add = makeButton(QStringLiteral("添加"), ButtonVariant::OnAppBar, frame.bar);
    frame.bar->addWidget(test);
    frame.bar->addWidget(add);
    connect(test, &QPushButton::clicked, this, [this] { launch(parse()); });
    connect(add, &QPushButton::clicked, this, [this] { launch(this->add()); });

    frame.content->setContentsMargins(10, 15, 10, 15);
    const auto row = [this, &frame](const char* key, const char* label) {
        auto* item = new EditBuildItemToEdit(
            QString::fromLatin1(key),
            [this, key = QString::fromLatin1(key)](std::optional<QString> text) {
                if (text) apply(key, *text);
            },
            QString::fromUtf8(label), QString(), this);
        frame.content->addWidget(item);
        return item;
    };
    _name = row("name", "名称(name)");
    _author = row("author", "作者(author)");
    _cover = row("cover", "封面(cover)");
    _summary->setTextFormat(Qt::PlainText);
    _summary->setWordWrap(true);
    frame.content->addWidget(_summary);
    frame.content->addWidget(_status, 1);
    frame.content->addStretch();
    _status->hide();
    // Comes last, since parse() uses the rows and the status view made above.
    launch(parse());
}

Task<> LocalImprotPage::parse() {
    if (_busy) co_return;
    _busy = true;
    const QPointer<LocalImprotPage> self(this);
    _status->show();
    _status->showLoading(QStringLiteral("正在读取…"));
    std::optional<LocalBook> book;
    QString problem;
    if (_extensionName == u"txt" || _extensionName == u"epub") {
        try {
            // The lambda takes copies of the path and the kind, so the background work does not
            // touch the page, which may close meanwhile.
            book = co_await inBackground([path = _filePath, epub = _extensionName == u"epub"] {
                return epub ? LocalBooks::parseEpub(path) : LocalBooks::parseText(path);
            });
        } catch (const std::exception& error) {
            problem = QString::fromUtf8(error.what());
        }
    } else {
        problem = QStringLiteral("不支持的文件类型: ") + _extensionName;
    }
    if (!self) co_return;
    _busy = false;
    // A new parse replaces the book together with edits made in the rows; a failed one leaves
    // none, and add() then does nothing.
    _book = std::move(book);
    if (!_book) {
        _status->showError(problem.isEmpty() ? QStringLiteral("无法读取文件") : problem, QStringLiteral("重试"));
        // The connection ends after one press. Each failure makes a new one, so lasting ones would
        // add up, and after three failures a press would launch parse() three times.
        connect(_status, &StatusView::actionTriggered, this, [this] { launch(parse()); }, Qt::SingleShotConnection);
        Utils::toast(problem);
    } else {
        _status->hide();
    }
    showBook();
}

void LocalImprotPage::showBook() {
    const SearchItem* work = _book ? &_book->work : nullptr;
    _name->setContent(work ? work->name.value_or(QString()) : QString());
    _author->setContent(work ? work->author.value_or(QStringList()).join(u'|') : QString());
    _cover->setContent(work ? work->cover.value_or(QString()) : QString());
    if (!work) return _summary->clear();
    const auto& chapters = work->chapterList();
    // Three chapters A, B and C give "共3章：A … C", and a single one gives "共1章：A".
    QString text = QStringLiteral("共%1章").arg(chapters.size());
    if (!chapters.empty()) text += QStringLiteral("：") + chapters.front().name.value_or(QString());
    if (chapters.size() > 1) text += QStringLiteral(" … ") + chapters.back().name.value_or(QString());
    _summary->setText(text);
}

void LocalImprotPage::apply(const QString& key, const QString& text) {
    if (!_book) return;  // before a parse the rows change nothing
    SearchItem& work = _book->work;
    if (key == u"name") {
        work.name = text;
    } else if (key == u"author") {
        // An empty author text is ignored, while an empty name or cover is stored.
        if (text.isEmpty()) return;
        QStringList authors;
        // Blank parts are dropped: "A||B" becomes the authors A and B, and the row then shows
        // "A|B".
        for (const QString& part : text.split(u'|'))
            if (!part.trimmed().isEmpty()) authors << part;
        work.author = authors;
    } else if (key == u"cover") {
        work.cover = text;
    }
    showBook();
}

Task<> LocalImprotPage::add() {
    if (!_book || _busy) co_return;
    const QPointer<LocalImprotPage> self(this);
    _busy = true;
    try {
        co_await LocalBooks::store(*_book);
        Utils::toast(QStringLiteral("添加完成"));
    } catch (const std::exception& error) {
        Utils::toast(QStringLiteral("添加失败: ") + QString::fromUtf8(error.what()));
    }
    // The page may have closed during the store, and its flag with it.
    if (self) _busy = false;
}
