// Reads an EPUB book's table of contents: EPUB 3's navigation document or EPUB 2's NCX, each entry with its
// title, the markup of the document it points to, and its sub-entries.
#pragma once
#include <QByteArray>
#include <QString>
#include <stdexcept>
#include <vector>

class EpubError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct EpubChapter {
    QString title;
    QString html;  // empty when the entry points nowhere readable
    std::vector<EpubChapter> children;
};

namespace Epub {

// The table of contents of the book in `bytes`; throws EpubError for what is no readable EPUB (a cut or
// damaged archive, no package document, an entry that would unpack beyond a sane size).
std::vector<EpubChapter> tableOfContents(const QByteArray& bytes);

}  // namespace Epub
