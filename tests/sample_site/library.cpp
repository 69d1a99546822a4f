/*
 * Builds the sample library once from short word lists and hands it out as constant data, while
 * chapter titles and texts are made on demand. Every word comes from pick(), which takes one
 * number from the generator passed in, so the order of draws in make() decides what each work is
 * called. Chapters have generators of their own, seeded from book and chapter number, so they need
 * no storage and don't depend on which were asked for before.
 */
#include "library.h"

#include <random>

namespace Sample {

namespace {

const QStringList& placeWords() {
    static const QStringList words =
        QStringLiteral(
            "青云 长河 落霞 听雨 千山 白鹭 星海 寒江 明月 松风 云梦 临渊 碧水 南山 北原 春城 秋水 烟波 远岫 归途")
            .split(QLatin1Char(' '));
    return words;
}
const QStringList& thingWords() {
    static const QStringList words =
        QStringLiteral("剑录 行记 传奇 手札 旧事 之歌 纪年 谣 书 志 录 梦 客 灯 渡 信 棋 茶 舟 印")
            .split(QLatin1Char(' '));
    return words;
}
const QStringList& surnames() {
    static const QStringList words = QStringLiteral("林 苏 顾 沈 陆 许 江 叶 周 温 秦 宋").split(QLatin1Char(' '));
    return words;
}
const QStringList& givenNames() {
    static const QStringList words =
        QStringLiteral("知秋 清和 子衿 半夏 无言 一苇 南星 听澜 映雪 长庚").split(QLatin1Char(' '));
    return words;
}
const QStringList& sentenceParts() {
    static const QStringList words =
        QStringLiteral(
            "晨雾还没散开，|他把旧信折好放进袖中，|远处传来钟声，|街角的茶馆已经开门，|"
            "她抬头看了看天色，|风从河面上吹过来，|灯火一盏一盏亮起，|没有人注意到那只白鹭，|")
            .split(QLatin1Char('|'), Qt::SkipEmptyParts);
    return words;
}
const QStringList& sentenceEnds() {
    static const QStringList words =
        QStringLiteral("故事便从这里开始。|一切都和昨天不同了。|这一路还很长。|谁也说不清是好是坏。|只好再等一等。")
            .split(QLatin1Char('|'));
    return words;
}

// Uses the remainder rather than a standard distribution, whose results may differ between library
// implementations. The index always falls inside the list, but an empty list would divide by zero.
QString pick(const QStringList& words, std::mt19937& random) {
    return words[int(random() % std::uint32_t(words.size()))];
}

QString title(std::mt19937& random) { return pick(placeWords(), random) + pick(thingWords(), random); }
QString person(std::mt19937& random) { return pick(surnames(), random) + pick(givenNames(), random); }

QString sentence(std::mt19937& random) {
    return pick(sentenceParts(), random) + pick(sentenceParts(), random) + pick(sentenceEnds(), random);
}

Library make() {
    std::mt19937 random(20261229);
    Library library;
    for (int id = 1; id <= 36; ++id) {
        Book book;
        book.id = id;
        book.title = title(random);
        // The drawn title is replaced, not skipped, so that the later draws are the same as
        // without this exception.
        if (id == 7) book.title = QStringLiteral("一个名字很长很长的故事：关于青云山下那座小镇里发生的所有事情");
        book.author = person(random);
        // The same index serves both lists, so key and Chinese name agree: book 7 gives 6 % 5 = 1,
        // wuxia and 武侠.
        book.genre = genres()[(id - 1) % genres().size()];
        book.tags = {genreNames()[(id - 1) % genres().size()],
                     id % 3 ? QStringLiteral("连载") : QStringLiteral("完结")};
        book.intro = sentence(random) + sentence(random);
        // Book 1 takes no draw here and has enough chapters for several pages of the chapter list;
        // the others get 20 to 179.
        book.chapters = id == 1 ? 5000 : 20 + int(random() % 160);
        book.updatedDay = int(random() % 400);
        library.books.push_back(book);
    }
    for (int id = 1; id <= 12; ++id)
        library.comics.push_back({id, title(random), person(random), 4 + int(random() % 20), 6 + int(random() % 10)});
    for (int id = 1; id <= 10; ++id)
        library.audio.push_back({id, title(random), person(random), sentence(random), 6 + int(random() % 30)});
    for (int id = 1; id <= 10; ++id)
        library.videos.push_back({id, title(random), person(random), sentence(random), 3 + int(random() % 24)});
    for (int id = 1; id <= 15; ++id) {
        Article article;
        article.id = id;
        article.title = title(random) + QStringLiteral("札记");
        article.summary = sentence(random);
        for (int p = 0; p < 6; ++p) article.paragraphs << sentence(random) + sentence(random);
        article.day = id;
        library.articles.push_back(article);
    }
    return library;
}

}  // namespace

// Made at the first call; the language lets only one thread build it, and it is never changed, so
// pointers to its books stay valid.
const Library& library() {
    static const Library made = make();
    return made;
}

const QStringList& genres() {
    static const QStringList keys = QStringLiteral("xuanhuan wuxia dushi lishi kehuan").split(QLatin1Char(' '));
    return keys;
}

const QStringList& genreNames() {
    static const QStringList names = QStringLiteral("玄幻 武侠 都市 历史 科幻").split(QLatin1Char(' '));
    return names;
}

QString chapterTitle(int book, int chapter) {
    // Book 2, chapter 3 seeds with 200009, so a title is the same in lists and on the chapter's
    // page.
    std::mt19937 random(std::uint32_t(book * 100003 + chapter));
    return QStringLiteral("第%1章 %2").arg(chapter).arg(title(random));
}

QStringList chapterParagraphs(int book, int chapter) {
    std::mt19937 random(std::uint32_t(book * 7919 + chapter * 31));
    QStringList paragraphs;
    const int count = 12 + int(random() % 10);
    for (int i = 0; i < count; ++i) paragraphs << sentence(random) + sentence(random) + sentence(random);
    return paragraphs;
}

QString episodeTitle(int episode) { return QStringLiteral("第%1集").arg(episode); }

}  // namespace Sample
