// The novel reader's background picture: the folder it is kept in, its seven fits and its filters.
#pragma once
#include <QImage>
#include <QRectF>
#include <QStringList>
#include <optional>

namespace NovelBackground {

// Where picked pictures are kept, by file name: "korvi/novelBackground" in the documents folder.
QString folder();
// The full path of a stored file name; empty for the empty name.
QString pathOf(const QString& name);

// The names of the fit modes, by the value of "novel_bgImg_fit": stretch, fit inside, cover, fit the width,
// fit the height, natural size, natural size scaled down to fit.
QStringList fitNames();
// The names of the filters, by the value of "novel_bgImg_filter"; 0 is none.
QStringList filterNames();

// Where a picture of `picture` pixels lies on `page` under a fit mode, centred; it may reach past the page.
QRectF place(QSizeF picture, const QRectF& page, int fit);
// The picture with a filter applied; an unknown filter leaves it as it is.
QImage filtered(QImage picture, int filter);

// Copies a picked picture into the folder under its own file name, replacing one of that name. The name to
// store, or none when the file is no picture or nothing could be written.
std::optional<QString> importFile(const QString& path);

}  // namespace NovelBackground
