// A chapter's content made ready for the page: paragraphs split at line feeds, the content filters and the
// Chinese conversion applied, pictures told apart from text.
#pragma once
#include "database/novel_content_filter.h"

#include <QString>
#include <QStringList>
#include <vector>

struct NovelParagraph {
    QString text;  // for a picture: its address
    bool picture = false;
};

struct ChapterText {
    QString title;
    std::vector<NovelParagraph> paragraphs;
};

namespace NovelText {

// `content` is what the content loader gave. Every line is one paragraph; blank lines go. "@img:" lines
// and raw <img> tags are pictures, never text. Enabled filters replace in text paragraphs in their order;
// one whose expression is not valid is skipped. `convert`: 0 as published, 1 Simplified, 2 Traditional.
ChapterText prepare(const QString& title, const QStringList& content, const std::vector<NovelContentFilter>& filters,
                    std::int64_t convert);

// Pinned filters first (the latest pin first), then in the order they were added.
void sortFilters(std::vector<NovelContentFilter>& filters);

// The enabled filters in that order, as the reader applies them.
std::vector<NovelContentFilter> activeFilters();

}  // namespace NovelText
