// Reads an EPUB book: its table of contents (EPUB 3's navigation document or EPUB 2's NCX), each entry with
// its title, the document and anchor it points at and its sub-entries; and its documents in reading order,
// with their pictures, each kept once beside them.
#pragma once
#include <QByteArray>
#include <QString>
#include <functional>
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
    // The markup. Each picture (<img src> or an SVG <image href>) of a file inside the book is an
    // <img src="..."> of the address the reader's caller gives the picture kept, or of an empty picture
    // ("data:image/png;base64,", shown as the placeholder) for one that is not kept.
    QString html;
};

struct EpubPicture {
    QString address;  // "data:" with its media type and its bytes in base64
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
    // Every picture that a document shows, once, in the order first shown; 128 MiB of them at most.
    std::vector<EpubPicture> pictures;
};

// The address by which documents show the picture of an index into `EpubBook::pictures`.
using PictureAddress = std::function<QString(size_t)>;

namespace Epub {

// Throws EpubError for what is no readable EPUB (a cut or damaged archive, no package document, an entry
// that would unpack beyond a sane size).
EpubBook read(const QByteArray& bytes, const PictureAddress& pictureAddress);

}  // namespace Epub
