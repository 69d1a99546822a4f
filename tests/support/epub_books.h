// Small EPUB books written by libzip: one with an NCX table, one with a navigation document.
#pragma once
#include <QByteArray>
#include <utility>
#include <vector>

namespace SampleEpub {

// A zip of the entries, in their order, stored as given.
QByteArray zipOf(const std::vector<std::pair<const char*, QByteArray>>& entries);
extern const QByteArray container;  // META-INF/container.xml naming OEBPS/content.opf
QByteArray chapter(const char* title, const char* body);

// EPUB 2: "第一卷" › "第一章" › "第一节", then "第二章"; a fragment in an address and a picture.
QByteArray epub2();
// EPUB 3: a part without a document of its own holding "第一章 风起" (a percent-encoded, relative
// address) and "第二章"; the landmarks are no table.
QByteArray epub3();

// As publishers make them: a cover page that no entry names, with its picture in an SVG; a part whose
// document holds three chapters behind anchors; a page between them that no entry names; a last chapter
// with a picture; a page outside the linear reading order.
QByteArray publisherEpub();

}  // namespace SampleEpub
