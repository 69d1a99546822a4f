// The state of the feed page: the feed's articles, the article and page shown, and what the web view loads.
#pragma once
#include "model/search_item.h"
#include "model/site_rule.h"
#include "utils/task.h"

#include <QObject>
#include <QStringList>
#include <memory>
#include <optional>

class RSSModel : public QObject {
    Q_OBJECT
public:
    RSSModel(SiteRule rule, std::shared_ptr<SearchItem> work, QObject* parent = nullptr);
    // Stores the position of a favourite.
    ~RSSModel() override;

    // Refreshes the article list when due, then loads the current article.
    Task<> start();

    const std::shared_ptr<SearchItem>& searchItem() const { return _work; }
    const SiteRule& siteRule() const { return _rule; }
    bool isLoading() const { return _isLoading; }
    QString chapterName() const { return _chapterName; }
    int pageIndex() const { return _pageIndex; }  // from 1
    int pageCount() const { return _content ? int(_content->size()) : 0; }

    // What the web view shows: an address to load, or HTML text.
    struct Shown {
        bool isAddress = false;
        QString text;
    };
    // The current page of the current article; without content, the article's (else the work's) address.
    Shown shown() const;
    // An address or HTML: a text that starts with "http" is an address, on every page alike.
    static Shown classify(const QString& text);
    // The user agent of the rule's headers, else the usual desktop one.
    QString userAgent() const;

    Task<> initChapter();
    Task<> loadChapter(std::int64_t index);
    // One page on (next) or back; at the edge, the next or previous article when `loadChapter`.
    Task<> loadPage(bool next, bool loadChapter);
    // Drops the current article's cached content and loads it again.
    Task<> refresh();
    // A favourite takes the position and loses its update mark.
    Task<> updateSearchItem();

    // Whether the bars over the article show. A touch of the content held a second or longer, or one
    // that moved, hides them; a shorter one in place toggles them.
    bool showMenu() const { return _showMenu; }
    void touched(std::int64_t heldMs, bool moved);

Q_SIGNALS:
    void loadingChanged();
    void chapterNameChanged();
    // A new article or page is to be shown.
    void contentChanged();
    void showMenuChanged();

private:
    void setLoading(bool loading);

    SiteRule _rule;
    std::shared_ptr<SearchItem> _work;
    bool _isLoading = true;
    QString _chapterName;
    int _pageIndex = 1;
    bool _showMenu = true;
    std::optional<QStringList> _content;
};
