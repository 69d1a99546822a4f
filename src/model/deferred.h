// A value that a listing read leaves on disk until something touches it.
#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <utility>

// Holds either the value or a way to fetch it. Every access loads first, so a
// record read without its heavy parts can never be written back without them:
// a load that fails throws, and the write that needed it fails with it.
//
// Copies share a loaded value until one of them is changed (copy on write), so
// copying a work with thousands of chapters costs nothing, and each copy still
// has a list of its own.
template <class V>
class Deferred {
public:
    using Value = V;
    using Loader = std::function<V()>;

    Deferred() : _value(std::make_shared<V>()) {}
    Deferred(V value) : _value(std::make_shared<V>(std::move(value))) {}  // NOLINT(google-explicit-constructor)
    static Deferred pending(Loader loader) {
        Deferred deferred;
        deferred._value.reset();
        deferred._loader = std::move(loader);
        return deferred;
    }

    Deferred& operator=(V value) {
        _value = std::make_shared<V>(std::move(value));
        _loader = nullptr;
        return *this;
    }

    bool isLoaded() const { return _value != nullptr; }

    const V& get() const {
        if (!_value) {
            _value = std::make_shared<V>(_loader());
            _loader = nullptr;
        }
        return *_value;
    }
    // For changing the value: a value shared with other copies is copied first.
    V& get() {
        std::as_const(*this).get();
        if (_value.use_count() > 1) _value = std::make_shared<V>(*_value);
        return *_value;
    }

    const V& operator*() const { return get(); }
    V& operator*() { return get(); }
    const V* operator->() const { return &get(); }
    V* operator->() { return &get(); }

private:
    mutable std::shared_ptr<V> _value;
    mutable Loader _loader;
};

template <class T>
inline constexpr bool isDeferred = false;
template <class V>
inline constexpr bool isDeferred<Deferred<V>> = true;
