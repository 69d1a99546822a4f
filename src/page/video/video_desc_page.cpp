/*
 * Builds the whole sheet in one pass from the work it is given and keeps no reference to it
 * afterwards. A scroll area inside a bottom panel holds the cover beside the facts, with the
 * description below. Absent facts leave no empty row behind.
 */
#include "page/video/video_desc_page.h"

#include "widget/dialog.h"
#include "widget/network_image.h"
#include "widget/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>

namespace {

// A limit of 0 lines means no limit. Otherwise the height is capped: with a line spacing of 20,
// three lines give 62, and text beyond that is cut off. Plain text format shows any markup in a
// site's text literally instead of rendering it.
QLabel* plainLabel(const QString& text, TextStyle style, QWidget* parent, int lines = 0) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setFont(Theme::font(style));
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    if (lines > 0) label->setMaximumHeight(label->fontMetrics().lineSpacing() * lines + 2);
    return label;
}

}  // namespace

namespace VideoDescPage {

SidePanel* open(QWidget* host, const SearchItem& work) {
    // Two thirds of the host, but at least 320: a host 900 high gives 600, one 420 high gives 320
    // instead of 280.
    auto* panel = new SidePanel(host, SidePanel::Edge::Bottom, std::max(320, host->height() * 2 / 3));
    auto* scroll = new QScrollArea(panel);
    scroll->setFrameShape(QFrame::NoFrame);
    // The body takes the width of the viewport, which is what makes the labels wrap instead of
    // scrolling sideways.
    scroll->setWidgetResizable(true);
    auto* body = new QWidget(scroll);
    body->setAutoFillBackground(false);
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(Theme::unit * 2, Theme::unit * 2, Theme::unit * 2, Theme::unit * 2);
    column->setSpacing(Theme::unit);

    auto* top = new QHBoxLayout;
    top->setSpacing(Theme::unit * 2);
    auto* cover = new UIImageItem(body);
    cover->setCover(work.cover);
    cover->setRadius(3);
    cover->setFixedSize(120, 160);
    top->addWidget(cover, 0, Qt::AlignTop);
    auto* facts = new QVBoxLayout;
    facts->setSpacing(Theme::unit);
    facts->addWidget(plainLabel(work.name.value_or(QString()), TextStyle::TitleLarge, body, 2));
    const QStringList authors = work.author.value_or(QStringList());
    if (!authors.isEmpty())
        facts->addWidget(
            plainLabel(QStringLiteral("作者：") + authors.join(QStringLiteral(" · ")), TextStyle::Body, body, 3));
    const QStringList tags = work.tags.value_or(QStringList());
    if (!tags.isEmpty())
        facts->addWidget(
            plainLabel(QStringLiteral("分类：") + tags.join(QStringLiteral(" · ")), TextStyle::Body, body, 3));
    // Takes up the spare height, so a short name and few facts stay level with the top of the
    // cover.
    facts->addStretch();
    top->addLayout(facts, 1);
    column->addLayout(top);
    column->addSpacing(Theme::unit * 2);
    if (const QString description = work.description.value_or(QString()); !description.isEmpty()) {
        QLabel* heading = plainLabel(QStringLiteral("简介"), TextStyle::Title, body);
        QFont bold = heading->font();
        bold.setBold(true);
        heading->setFont(bold);
        column->addWidget(heading);
        column->addWidget(plainLabel(description, TextStyle::Body, body));
    }
    column->addStretch();
    scroll->setWidget(body);
    panel->content()->addWidget(scroll);
    // Deletion is deferred because the signal comes from the panel itself. The scroll area and
    // labels go with it, so the returned pointer must not be used after closing.
    QObject::connect(panel, &SidePanel::closed, panel, &QObject::deleteLater);
    panel->openPanel();
    return panel;
}

}  // namespace VideoDescPage
