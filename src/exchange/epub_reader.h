// Reads an EPUB book: its table of contents (EPUB 3's navigation document or EPUB 2's NCX), each entry with
// its title, the document and anchor it points at and its sub-entries; and its documents in reading order,
// with their pictures carried inside them.
#pragma once
#include <QByteArray>
#include <QString>
#include <stdexcept>
#include <vector>

class EpubError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct EpubEntry {
    QString title;
    QString document;  // entry name in the archive; empty when the entry points nowhere
    QString fragment;  // the anchor inside the document, empty for its start
    std::vector<EpubEntry> children;
};

struct EpubDocument {
    QString name;  // entry name in the archive
    // The markup. Each picture (<img src> or an SVG <image href>) whose file the book holds is an
    // <img src="data:..."> of its bytes, so that it shows wherever the text goes.
    QString html;
};

struct EpubBook {
    // The navigation document's table when it reads whole, else the NCX's, else what either held before a
    // fault; without any, one entry per document, named by its first heading or its title.
    std::vector<EpubEntry> contents;
    // The spine's linear documents in order, and those the table points at outside it, each after the
    // document of the entry before it. Every document appears once; one the archive lacks is left out, and
    // so is the navigation document unless an entry points at it. Each is decoded by its byte-order mark,
    // XML declaration or <meta>.
    std::vector<EpubDocument> documents;
};

namespace Epub {

// Throws EpubError for what is no readable EPUB (a cut or damaged archive, no package document, an entry
// that would unpack beyond a sane size).
EpubBook read(const QByteArray& bytes);

}  // namespace Epub
