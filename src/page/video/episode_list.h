// The episodes of the current road as a list: a strip of chips under the player, or a grid of two columns in the
// side panel and the full sheet; the current episode stands out.
#pragma once
#include <QAbstractListModel>
#include <QListView>
#include <QStyledItemDelegate>
#include <cstdint>

class VideoPlayerModel;

class EpisodeListModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role { AbsoluteIndexRole = Qt::UserRole + 1, CurrentRole };

    explicit EpisodeListModel(VideoPlayerModel* model, QObject* parent = nullptr);
    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    // The row of the current episode, or -1.
    int currentRow() const;

private:
    VideoPlayerModel* _model;
};

class EpisodeListView : public QListView {
    Q_OBJECT
public:
    enum class Shape { Strip, Grid };
    EpisodeListView(VideoPlayerModel* model, Shape shape, QWidget* parent = nullptr);

    EpisodeListModel* episodes() const { return _episodes; }
    // Brings the current episode to the leading edge (the strip) or into view (the grid).
    void showCurrent();

Q_SIGNALS:
    void episodeChosen(std::int64_t absoluteIndex);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    EpisodeListModel* _episodes;
    QStyledItemDelegate* _delegate;
    Shape _shape;
};
