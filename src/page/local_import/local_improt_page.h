// The local import, route "/localImprotPage": a TXT or EPUB file read into chapters, its name, author and
// cover editable, and "添加" storing it on the shelf.
#pragma once
#include "exchange/local_book.h"
#include "widget/navigator.h"

#include <optional>

class EditBuildItemToEdit;
class QLabel;
class StatusView;

class LocalImprotPage : public Page {
    Q_OBJECT
public:
    LocalImprotPage(QString filePath, QString extensionName, QWidget* parent = nullptr);

    const std::optional<LocalBook>& book() const { return _book; }
    // Reads the file anew ("测试"): the edits of the fields are lost.
    Task<> parse();
    // Stores the book ("添加"); nothing without a parsed book.
    Task<> add();
    // The edited text of a field: "name", "author" ("|"-separated) or "cover".
    void apply(const QString& key, const QString& text);

private:
    void showBook();

    QString _filePath;
    QString _extensionName;
    std::optional<LocalBook> _book;
    EditBuildItemToEdit* _name;
    EditBuildItemToEdit* _author;
    EditBuildItemToEdit* _cover;
    QLabel* _summary;
    StatusView* _status;
    bool _busy = false;
};
