// The texts a work card shows, computed from the work alone.
#pragma once
#include "model/search_item.h"

#include <QString>

struct WorkCardText {
    QString name;
    QString durChapter;
    QString tagsAndAuthor;
    QString description;
    QString progress;       // shelf mode only
    QString latestChapter;  // shelf mode only: the last chapter's name, empty without one
    QString cover;
    QString heroTag;
    QString siteName;
    bool shelf = false;
    bool updateFlag = false;
    bool switchNetworkAdapter = false;

    // Shelf mode reads the chapter list; list mode leaves it on disk.
    static WorkCardText of(const SearchItem& item, bool shelf);

    // "话", "首", "集", "页" or "章" by site type; empty for other types.
    static QString unit(const Int& siteType);
    // "未读", or the current chapter's number of the chapters with the unit: "12章/300章"; on a list with roads,
    // the number in its road of the road's chapters.
    static QString progressOf(const SearchItem& item);
    static QString latestChapterOf(const SearchItem& item);
    // The authors joined by " · ", then the tags; empty entries dropped, blank ones kept.
    static QString tagsAndAuthorOf(const SearchItem& item);
    // The cover's identity across pages: url, createTime, name, searchId and a closing "}".
    static QString heroTagOf(const SearchItem& item);
};
