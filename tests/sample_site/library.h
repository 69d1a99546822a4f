// The sample site's holdings: novels, comics, audio shows, videos and feed articles, made from
// word lists of our own with a fixed seed, so that every run serves the same library.
#pragma once
#include <QString>
#include <QStringList>
#include <vector>

namespace Sample {

struct Book {
    int id;
    QString title;
    QString author;
    QString genre;  // one of genres()
    QStringList tags;
    QString intro;
    int chapters;
    int updatedDay;  // days since the site opened; the "new" sort uses it
};

struct Comic {
    int id;
    QString title;
    QString author;
    int chapters;
    int pagesPerChapter;
};

struct Show {  // an audio book or a video series
    int id;
    QString title;
    QString host;
    QString intro;
    int episodes;
};

struct Article {
    int id;
    QString title;
    QString summary;
    QStringList paragraphs;
    int day;
};

struct Library {
    std::vector<Book> books;
    std::vector<Comic> comics;
    std::vector<Show> audio;
    std::vector<Show> videos;
    std::vector<Article> articles;
};

const Library& library();
const QStringList& genres();                  // keys of the novel categories
const QStringList& genreNames();              // their Chinese names, in the same order
QString chapterTitle(int book, int chapter);  // "第N章 …"
QStringList chapterParagraphs(int book, int chapter);
QString episodeTitle(int episode);

}  // namespace Sample
