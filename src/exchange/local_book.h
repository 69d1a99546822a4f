// Local books: a TXT or EPUB file split into chapters, and stored as a favourite whose chapters live in the
// content cache, where the reader finds them.
#pragma once
#include "model/search_item.h"
#include "utils/task.h"

#include <QString>
#include <QStringList>
#include <stdexcept>
#include <vector>

// A file that cannot be read as a book; the message says why.
class LocalBookError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct LocalBook {
    SearchItem work;              // url: the file's path; siteId "localBook"
    std::vector<QString> bodies;  // one per chapter, in order
    // The data addresses of an EPUB's pictures, each kept once; the bodies show picture k by
    // `CacheDataItemManage::localPictureAddress`.
    std::vector<QString> pictures;
};

namespace LocalBooks {

// The work of a file before its chapters are known: name from the file, no updates.
SearchItem workOf(const QString& path);

// A TXT book: chapters at the headings; the text before the first heading is the preface "null"; a book
// without headings is one chapter. Throws LocalBookError when the file cannot be read.
LocalBook parseText(const QString& path);
LocalBook parseTextOf(const QString& path, const QString& text);

// An EPUB 2 (NCX) or EPUB 3 (navigation document) book, its table of contents walked depth first.
// Throws LocalBookError for a file that is no readable EPUB.
LocalBook parseEpub(const QString& path);

// A stored chapter's paragraphs: split at line feeds and runs of two or more white-space characters.
QStringList paragraphsOf(const QString& body);

// Stores the chapters and the favourite in one write, replacing every chapter an earlier import of the same
// file left; completes once committed.
Task<> store(LocalBook book);

}  // namespace LocalBooks
