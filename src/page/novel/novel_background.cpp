/*
 * Keeps background pictures as files in one folder and works out where and how one is drawn.
 * importFile stores a picture's bytes and gives back its bare file name, which pathOf later turns
 * into a full path. The mode numbers that place and filtered switch on are positions in fitNames
 * and filterNames, so the lists and the switches have to change together.
 */
#include "page/novel/novel_background.h"

#include "platform/folders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QSaveFile>
#include <algorithm>

namespace NovelBackground {

QString folder() { return QDir(Folders::documents()).filePath(QStringLiteral("korvi/novelBackground")); }

QString pathOf(const QString& name) {
    // Only a file of the folder: a stored name never reaches elsewhere.
    const QString file = QFileInfo(name).fileName();
    return file.isEmpty() ? QString() : QDir(folder()).filePath(file);
}

QStringList fitNames() {
    return {QStringLiteral("拉伸"),     QStringLiteral("适应"),     QStringLiteral("填充"),
            QStringLiteral("适应宽度"), QStringLiteral("适应高度"), QStringLiteral("原始大小"),
            QStringLiteral("缩小适应")};
}

QStringList filterNames() {
    return {QStringLiteral("无"), QStringLiteral("灰度"), QStringLiteral("变暗"), QStringLiteral("变亮")};
}

QRectF place(QSizeF picture, const QRectF& page, int fit) {
    if (picture.isEmpty() || page.isEmpty() || fit == 0) return page;
    // An 800x600 picture on a 400x600 page gives across 0.5 and down 1: mode 1 draws it 400x300
    // with 150 free above and below, mode 2 draws it 800x600 with 200 past each side.
    const qreal across = page.width() / picture.width(), down = page.height() / picture.height();
    qreal scale = 1;
    switch (fit) {
        case 1: scale = std::min(across, down); break;
        case 2: scale = std::max(across, down); break;
        case 3: scale = across; break;
        case 4: scale = down; break;
        case 6: scale = std::min<qreal>(1, std::min(across, down)); break;
        default: break;  // 5 and unknown modes: the natural size
    }
    const QSizeF size = picture * scale;
    return {page.center() - QPointF(size.width() / 2, size.height() / 2), size};
}

QImage filtered(QImage picture, int filter) {
    if (picture.isNull()) return picture;
    switch (filter) {
        case 1: return picture.convertToFormat(QImage::Format_Grayscale8).convertToFormat(QImage::Format_ARGB32);
        case 2:
        case 3: {
            picture = picture.convertToFormat(QImage::Format_ARGB32_Premultiplied);
            QPainter painter(&picture);
            // SourceAtop tints the picture but keeps its alpha, so transparent parts stay
            // transparent. At alpha 110 of 255, white darkens to 145 and black lightens to 110.
            painter.setCompositionMode(QPainter::CompositionMode_SourceAtop);
            painter.fillRect(picture.rect(), filter == 2 ? QColor(0, 0, 0, 110) : QColor(255, 255, 255, 110));
            return picture;
        }
        default: return picture;
    }
}

std::optional<QString> importFile(const QString& path) {
    QFile source(path);
    if (!source.open(QIODevice::ReadOnly)) return std::nullopt;
    const QByteArray bytes = source.readAll();
    if (QImage::fromData(bytes).isNull()) return std::nullopt;
    QString name = QFileInfo(path).fileName();
    if (!QDir().mkpath(folder())) return std::nullopt;
    // QSaveFile writes to a temporary file until commit, so a failed write leaves an earlier
    // picture of the same name intact.
    QSaveFile target(pathOf(name));
    if (!target.open(QIODevice::WriteOnly) || target.write(bytes) != bytes.size() || !target.commit())
        return std::nullopt;
    return name;
}

}  // namespace NovelBackground
