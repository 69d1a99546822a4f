// A value that a listing read leaves on disk until something touches it.
#pragma once
#include <functional>
#include <optional>
#include <utility>

// Holds either the value or a way to fetch it. Every access loads first, so a
// record read without its heavy parts can never be written back without them:
// a load that fails throws, and the write that needed it fails with it.
template <class V>
class Deferred {
public:
    using Value = V;
    using Loader = std::function<V()>;

    Deferred() : _value(V{}) {}
    Deferred(V value) : _value(std::move(value)) {}  // NOLINT(google-explicit-constructor)
    static Deferred pending(Loader loader) {
        Deferred deferred;
        deferred._value.reset();
        deferred._loader = std::move(loader);
        return deferred;
    }

    Deferred& operator=(V value) {
        _value = std::move(value);
        _loader = nullptr;
        return *this;
    }

    bool isLoaded() const { return _value.has_value(); }

    const V& get() const {
        if (!_value) {
            _value = _loader();
            _loader = nullptr;
        }
        return *_value;
    }
    V& get() { return const_cast<V&>(std::as_const(*this).get()); }

    const V& operator*() const { return get(); }
    V& operator*() { return get(); }
    const V* operator->() const { return &get(); }
    V* operator->() { return &get(); }

private:
    mutable std::optional<V> _value;
    mutable Loader _loader;
};

template <class T>
inline constexpr bool isDeferred = false;
template <class V>
inline constexpr bool isDeferred<Deferred<V>> = true;
