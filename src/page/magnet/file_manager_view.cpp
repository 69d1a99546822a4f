#include "page/magnet/file_manager_view.h"

#include "utils/formats.h"
#include "utils/stable_sort.h"
#include "utils/toast.h"
#include "widget/app_bar.h"
#include "widget/file_list.h"
#include "widget/icons.h"
#include "widget/page_frame.h"
#include "widget/status_view.h"
#include "widget/theme.h"

#include <QDateTime>
#include <QDir>
#include <QKeyEvent>
#include <QListView>
#include <QMenu>
#include <QStackedWidget>
#include <QVBoxLayout>

FileManagerModel::FileManagerModel(QString folder, QObject* parent)
    : QAbstractListModel(parent), _folder(std::move(folder)) {}

void FileManagerModel::reload() {
    // An empty path would be read as the working folder.
    if (_folder.isEmpty()) return;
    const QDir dir(_folder);
    if (!dir.exists() || !dir.isReadable()) return;
    std::vector<QFileInfo> folders, files;
    for (const QFileInfo& info :
         dir.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
        if (info.isDir())
            folders.push_back(info);
        else if (info.isFile())
            files.push_back(info);
    }
    const auto byPath = [](const QFileInfo& a, const QFileInfo& b) {
        return a.absoluteFilePath().toLower() < b.absoluteFilePath().toLower();
    };
    stableSort(folders, byPath);
    stableSort(files, byPath);
    beginResetModel();
    _entries = std::move(folders);
    _entries.insert(_entries.end(), files.begin(), files.end());
    endResetModel();
}

std::optional<QString> FileManagerModel::remove(int row) {
    if (row < 0 || row >= rowCount()) return std::nullopt;
    const QFileInfo info = entry(row);
    bool removed = false;
    if (info.isSymLink() || !info.isDir())
        removed = QFile::remove(info.absoluteFilePath());
    else
        removed = QDir(info.absoluteFilePath()).removeRecursively();
    reload();
    if (removed) return std::nullopt;
    return QStringLiteral("删除失败: ") + info.fileName();
}

int FileManagerModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(_entries.size()); }

QVariant FileManagerModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const QFileInfo& info = _entries[size_t(index.row())];
    switch (role) {
        case Qt::DisplayRole: {
            if (info.isDir()) return info.fileName();
            // Systems that keep no creation time show the last change.
            const QDateTime created = info.birthTime().isValid() ? info.birthTime() : info.lastModified();
            return info.fileName() + QStringLiteral("\n创建日期:") +
                   created.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")) + QStringLiteral("\n文件大小:") +
                   Utils::getFileSizeText(info.size());
        }
        case Qt::DecorationRole:
            return Icons::icon(info.isDir() ? QStringLiteral("folder_zip") : QStringLiteral("insert_drive_file"),
                               ColorRole::Primary);
        case Qt::ToolTipRole: return info.absoluteFilePath();
        default: return {};
    }
}

FileManagerView::FileManagerView(QString currentDirPath, QWidget* parent)
    : Page(parent),
      _model(new FileManagerModel(std::move(currentDirPath), this)),
      _list(new QListView(this)),
      _status(new StatusView(this)),
      _body(new QStackedWidget(this)) {
    const PageFrame frame = makePageFrame(this, _model->folder());
    setUpFileList(
        _list, _model, [this](int row, const QPoint& at) { openMenu(row, at); }, [this](int row) { openRow(row); });
    _body->addWidget(_status);
    _body->addWidget(_list);
    frame.content->addWidget(_body, 1);
    connect(_model, &QAbstractItemModel::modelReset, this, &FileManagerView::showState);
    _status->showLoading(QStringLiteral("正在加载..."));
    _model->reload();
    showState();
}

void FileManagerView::showState() {
    if (_model->rowCount()) return _body->setCurrentWidget(_list);
    _status->showEmpty(QStringLiteral("这里空空如也!"), QStringLiteral("folder_open"));
    _body->setCurrentWidget(_status);
}

void FileManagerView::openRow(int row) {
    const QFileInfo& info = _model->entry(row);
    if (info.isDir())
        Navigator::main()->push(QStringLiteral("/fileManagerView"),
                                {{QStringLiteral("currentDirPath"), info.absoluteFilePath()}}, true);
}

void FileManagerView::openMenu(int row, const QPoint& at) {
    auto* menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    connect(menu->addAction(QStringLiteral("删除")), &QAction::triggered, this, [this, row] { deleteRow(row); });
    menu->popup(at);
}

void FileManagerView::deleteRow(int row) {
    if (const auto error = _model->remove(row)) Utils::toast(*error);
}

void FileManagerView::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Delete && _list->currentIndex().isValid())
        return deleteRow(_list->currentIndex().row());
    Page::keyPressEvent(event);
}
