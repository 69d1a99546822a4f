// The directory browser: one folder's sub-folders and files, walked into and deleted.
#pragma once
#include "widget/navigator.h"

#include <QAbstractListModel>
#include <QFileInfo>
#include <optional>
#include <vector>

class QListView;
class QStackedWidget;
class StatusView;

// The entries of one folder: sub-folders first, then files, each by lower-cased path; links are followed
// to tell folders from files, other entries are left out.
class FileManagerModel : public QAbstractListModel {
    Q_OBJECT
public:
    explicit FileManagerModel(QString folder, QObject* parent = nullptr);

    const QString& folder() const { return _folder; }
    // Lists the folder again; a folder that cannot be listed, or an empty path, keeps what was shown.
    void reload();
    const QFileInfo& entry(int row) const { return _entries.at(size_t(row)); }
    // Deletes the entry, a folder with everything below it; a link is removed itself, never what it
    // points to. The error text on failure. The folder is listed again either way.
    std::optional<QString> remove(int row);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

private:
    QString _folder;
    std::vector<QFileInfo> _entries;
};

class FileManagerView : public Page {
    Q_OBJECT
public:
    explicit FileManagerView(QString currentDirPath, QWidget* parent = nullptr);

    FileManagerModel* model() const { return _model; }
    void deleteRow(int row);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void openRow(int row);
    void openMenu(int row, const QPoint& at);
    void showState();

    FileManagerModel* _model;
    QListView* _list;
    StatusView* _status;
    QStackedWidget* _body;
};
