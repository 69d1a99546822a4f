// The application's one event bus: typed events, delivered later on the event loop to those listening now.
#pragma once
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <map>
#include <memory>
#include <typeindex>
#include <vector>

class EventBus {
public:
    // Calls `handler` for every later event of type Event while `context` lives.
    template <class Event>
    void listen(QObject* context, std::function<void(const Event&)> handler) {
        auto& list = _listeners[std::type_index(typeid(Event))];
        std::erase_if(list, [](const Listener& listener) { return !listener.context; });
        list.push_back({context, [handler = std::move(handler)](const void* event) {
                            handler(*static_cast<const Event*>(event));
                        }});
    }

    // Returns at once; the listeners of this moment receive the event after it, on their own objects' loop.
    template <class Event>
    void fire(Event event) {
        const auto found = _listeners.find(std::type_index(typeid(Event)));
        if (found == _listeners.end()) return;
        const auto shared = std::make_shared<const Event>(std::move(event));
        for (const Listener& listener : found->second) {
            if (!listener.context) continue;
            QMetaObject::invokeMethod(
                listener.context.data(), [call = listener.call, shared] { call(shared.get()); }, Qt::QueuedConnection);
        }
    }

private:
    struct Listener {
        QPointer<QObject> context;
        std::function<void(const void*)> call;
    };
    std::map<std::type_index, std::vector<Listener>> _listeners;
};

// Made on first use; lives until the process ends.
EventBus& eventBus();

// A magnet link that arrived while the magnet page is showing.
struct MagnetUpdateEvent {
    QString url;
};
