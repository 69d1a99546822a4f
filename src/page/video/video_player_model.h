// The video page's state: the work and its roads, the episode being loaded and played through the player
// adapter, the overlays of the player region (controls, tips, speed panel, display mode, mirror, full screen),
// the saved position, and the recommendations.
#pragma once
#include "media/dlna_renderer.h"
#include "media/video_adapter.h"
#include "model/chapter_road.h"
#include "model/search_item.h"
#include "model/site_rule.h"
#include "utils/task.h"

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <vector>

class CastController;

class VideoPlayerModel : public QObject {
    Q_OBJECT
public:
    VideoPlayerModel(SiteRule rule, std::shared_ptr<SearchItem> work, QObject* parent = nullptr);
    // Saves the position and stops the player; a load in flight is dropped.
    ~VideoPlayerModel() override;

    // The one play speed of every video page of the process.
    static double videoSpeed();
    static const std::vector<double>& panelSpeeds();  // the side panel's
    static const std::vector<double>& sheetSpeeds();  // the action row's sheet
    static QString speedText(double speed);           // "0.75", "1.0", "3.0"

    // Turns a magnet link into the stream address of the file to play, adding progress lines on the way (the
    // torrent server's; set where that server is wired in). Without one a magnet content says it cannot play.
    using MagnetResolver = std::function<Task<QString>(QString link, std::function<void(const QString&)> line)>;
    static void setMagnetResolver(MagnetResolver resolver);

    const SiteRule& siteRule() const { return _rule; }
    // The recommendation covers' decryptor, registered while the page lives when the rule has a script.
    const std::optional<QString>& decryptId() const { return _decryptId; }
    // A cover through the rule's script ("recommend"); unchanged without one, or after a toast when it fails.
    static Task<QByteArray> onDecrypt(SiteRule rule, QByteArray bytes, QString url);
    const std::shared_ptr<SearchItem>& searchItem() const { return _work; }
    KorviKitPlayer* player() const { return _player; }
    bool isMagnet() const { return _work->siteId.value_or(QString()) == u"magnet"; }

    // Roads and the episode list of the current road (the whole chapter list without roads; start -1).
    const std::vector<ChapterRoad>& roads() const { return _roads; }
    int currentRoad() const;  // -1 without roads; the first road when none holds the current episode
    struct Episodes {
        std::span<const ChapterItem> chapters;
        std::int64_t start = -1;
        std::int64_t absolute(std::int64_t i) const { return start < 0 ? i : start + i; }
    };
    Episodes episodes() const;
    QString roadLabel() const;  // the current road's name, "默认线路" without roads
    std::int64_t currentIndex() const { return _work->durChapterIndex.value_or(0); }
    bool isInitChapters() const { return _isInitChapters; }

    // The player region.
    std::optional<bool> isLoading() const { return _isLoading; }  // none: before the first load, and after a failure
    const QStringList& loadingInfo() const { return _loadingInfo; }
    const QString& videoTitle() const { return _videoTitle; }
    bool showSpinner() const { return _isLoading == true || _playerState == VideoPlayerState::buffering; }
    const std::optional<QString>& playUrl() const { return _playUrl; }
    bool showController() const { return _showController; }
    bool controllerLocked() const { return _controllerLocked; }
    bool showSpeed() const { return _showSpeed; }
    bool flipVideo() const { return _flipVideo; }
    const std::optional<QString>& tipsText() const { return _tipsText; }
    bool fullScreen() const { return _fullScreen; }  // the player alone, filling the window
    // The video's ratio (≥ 1) and whether it stands upright, once its size is known.
    std::optional<double> videoRatio() const { return _videoRatio; }
    bool portrait() const { return _portrait; }
    std::int64_t position() const { return _player->getPosition(); }
    std::int64_t maxLength() const { return _player->getMaxLength(); }
    // The thin progress line: position over duration, 0 while either is unknown.
    double progress() const;

    // Recommendations.
    const std::vector<std::shared_ptr<SearchItem>>& recommendItems() const { return _recommendItems; }
    bool recommendLoading() const { return _recommendLoading; }
    bool recommendHasMore() const { return _recommendHasMore; }

    // Loads the chapter list when the work has none, then plays the current episode at its saved position and
    // loads the first recommendations.
    Task<> start();
    // Loads and plays episode `index` (the current one when none) of the flat list; another index starts at the
    // beginning. A later call supersedes a load in flight.
    Task<> playVideo(std::optional<std::int64_t> index = std::nullopt);
    // Makes `index` current, recomputes the roads and plays it.
    void toggleRoad(std::int64_t index);
    // The road sheet's choice: the episode at the same place of that road, or its last one.
    void switchRoad(int road);
    Task<> refreshContentUrl();
    // Asks for another source of the work; the chosen one replaces it (and its favourite), and its episode at
    // the same place plays. A failure is a toast.
    Task<> changeSource();

    Task<> changeSpeed(double speed);
    void openSpeedPanel();
    void closeSpeedPanel();
    void setFlipVideo(bool flip);
    void zoom();
    void screenRotation();  // in and out of the player alone
    void displayController();
    void hideController();
    void toggleLock();
    void setTipsText(const QString& text);
    void onLongPress();
    void onLongPressEnd();

    void playOrPause();
    void seekBy(std::int64_t deltaMs);
    void seekTo(std::int64_t ms);
    void setVolume(double volume);

    // Casting: the controller is made on the first cast and goes with the page; the renderer is not stopped then.
    CastController* cast();
    bool casting() const;
    // Hands the current address to `renderer`, which goes to the local position; the local player pauses. A
    // failure shows "投屏失败." and its text, and leaves no renderer selected.
    Task<> castTo(DlnaRenderer renderer);
    // Seeks the renderer while it knows a duration, else the local player.
    Task<> castSeek(std::int64_t ms);

    Task<> loadMoreRecommendItems();
    // The information list scrolled: near its end the next page of recommendations loads.
    void onRecommendScrolled(int value, int maximum);

Q_SIGNALS:
    void videoHeightChanged();
    void searchItemChanged();
    void roadsChanged();
    void initChaptersChanged();
    void recommendItemsChanged();
    void loadingInfoChanged();
    void loadingChanged();
    void titleChanged();
    void playStateChanged();
    void playerUpdated();  // the surface's look: display mode, mirror
    void tipsChanged();
    void speedPanelChanged();
    void speedChanged();
    void flipChanged();
    void controllerChanged();  // shown, locked
    void fullScreenChanged();
    void castingChanged();    // a renderer selected or left
    void castStateChanged();  // the renderer's playing state or times

private:
    static MagnetResolver& magnetResolver();
    void bindDecryptor();
    void onState(VideoPlayerState state);
    void onError(const QString& text);
    void updateController();
    void doPlayCompleted();
    void autoController();
    void updateVideoHeight();
    void parseRoads();
    void savePosition();
    void seekLocal(std::int64_t ms);
    void setLoading(std::optional<bool> loading);
    void addLoadingInfo(const QString& line);
    Task<> loadRecommendItems();

    SiteRule _rule;
    std::shared_ptr<SearchItem> _work;
    std::optional<QString> _decryptId;
    KorviKitPlayer* _player;
    CastController* _cast = nullptr;
    std::vector<ChapterItem> _roadSource;  // what _roads views
    std::vector<ChapterRoad> _roads;
    bool _isInitChapters = false;
    std::optional<bool> _isLoading;
    QStringList _loadingInfo;
    QString _videoTitle;
    VideoPlayerState _playerState = VideoPlayerState::initing;
    std::optional<QString> _playUrl;
    bool _showController = false;
    bool _controllerLocked = false;
    bool _showSpeed = false;
    bool _flipVideo = false;
    bool _fullScreen = false;
    std::optional<QString> _tipsText;
    std::int64_t _tipsTime = 0;
    std::int64_t _lastTouchTime = 0;
    QTimer _hideTimer;
    std::int64_t _lastSave = 0;
    std::optional<double> _videoRatio;
    bool _portrait = false;
    quint64 _playGeneration = 0;
    std::vector<std::shared_ptr<SearchItem>> _recommendItems;
    bool _recommendLoading = false;
    bool _recommendHasMore = false;
    int _recommendPage = 1;
};
