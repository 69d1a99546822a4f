// The about page: the program's name, version and schema version, its documents and the update check.
#pragma once
#include "utils/task.h"
#include "widget/navigator.h"

class AboutPage : public Page {
    Q_OBJECT
public:
    explicit AboutPage(QWidget* parent = nullptr);

    // The about page's texts name these values as {{ key }}.
    static QString fillTemplate(QString text);
};

// Fetches the version file and tells whether this is the newest release. One check at a time.
class UpdateCheck : public QObject {
    Q_OBJECT
public:
    enum class Outcome { Current, Newer, Empty, Failed, Busy, NoAddress };
    struct Result {
        Outcome outcome;
        QString text;  // the newest version for Newer, the reason for Failed
    };

    // `address` is the build's version file; only https is fetched.
    static Task<Result> run(QString address);
    static bool running();
};

// A page that shows one of the program's documents, rendered as Markdown.
class DocumentPage : public Page {
    Q_OBJECT
public:
    DocumentPage(const QString& title, const QString& resource, QWidget* parent = nullptr);
};
