// The video page, route "/video": the player region on top (or filling the window in full screen), below it the
// work's title, the actions, the episodes of the current road and the recommendations; on a wide window the
// episodes stand in a column beside the picture.
#pragma once
#include "model/search_item.h"
#include "model/site_rule.h"
#include "utils/task.h"
#include "widget/navigator.h"

#include <QPointer>
#include <memory>
#include <vector>

class DetailController;
class EpisodeListView;
class QAbstractButton;
class QLabel;
class QScrollArea;
class SidePanel;
class Spinner;
class VideoPlayerModel;
class VideoPlayerView;
class WorkListModel;
class WorkListView;

class VideoPlayerPage : public Page {
    Q_OBJECT
public:
    // From this width on, the episodes get a column of their own beside the picture.
    static constexpr int wideWidth = 960;
    static constexpr int sideWidth = 340;

    VideoPlayerPage(SiteRule rule, std::shared_ptr<SearchItem> work, QWidget* parent = nullptr);
    ~VideoPlayerPage() override;

    VideoPlayerModel* model() const { return _model; }
    VideoPlayerView* player() const { return _player; }
    EpisodeListView* strip() const { return _strip; }
    WorkListView* recommendations() const { return _recommendations; }
    QScrollArea* information() const { return _info; }
    bool isWide() const { return width() >= wideWidth; }
    // The player's height in page layout before the information list scrolls, and the least it shrinks to.
    int fullPlayerHeight() const;
    int pinnedPlayerHeight() const;

    // In full screen going back leaves full screen instead.
    bool canGoBack() override;

    void openRoadMenu();
    void openSpeedMenu();
    void openEpisodesSheet();
    void share();
    // The device picker, then a cast of the current episode to the chosen renderer.
    Task<> openCast();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* buildInformation();
    void placeParts();
    void showWork();
    void showFavorite();
    void showRecommendations();
    void showFullScreen();
    void openRecommendation(const std::shared_ptr<SearchItem>& work);

    VideoPlayerModel* _model;
    DetailController* _favorites;
    VideoPlayerView* _player;
    QScrollArea* _info;
    QWidget* _side;
    EpisodeListView* _strip = nullptr;
    EpisodeListView* _sideEpisodes;
    QLabel* _infoHeading = nullptr;
    QLabel* _name = nullptr;
    QLabel* _tags = nullptr;
    QWidget* _episodesHeader = nullptr;
    QAbstractButton* _episodesButton = nullptr;
    QAbstractButton* _sideRoadButton = nullptr;
    QAbstractButton* _favoriteButton = nullptr;
    QLabel* _recommendHeading = nullptr;
    WorkListModel* _recommendModel;
    WorkListView* _recommendations = nullptr;
    Spinner* _recommendSpinner = nullptr;
    Qt::WindowStates _windowStates;            // before full screen
    std::vector<QPointer<SidePanel>> _sheets;  // children of the window: they go with the page
};
