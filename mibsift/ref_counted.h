// The reference-counted base of the extractor's tree and trap objects, and
// a holder for the added reference a lookup hands out.
#pragma once

#include <atomic>
#include <cstdint>
#include <utility>

namespace mibsift {

// Starts with one reference, held by whoever created the object (or the
// container it is put in). Release() destroys the object at zero.
class RefCounted {
public:
    RefCounted() = default;
    RefCounted(const RefCounted&) = delete;
    RefCounted& operator=(const RefCounted&) = delete;
    virtual ~RefCounted() = default;

    void AddRef() { refCount.fetch_add(1); }
    void Release() {
        if (refCount.fetch_sub(1) == 1) delete this;
    }
    int32_t References() const { return refCount.load(); }

private:
    std::atomic<int32_t> refCount{1};
};

// Owns one reference (for instance the one a lookup added) and releases it
// when it goes out of scope.
template <class T>
class Ref {
public:
    Ref() = default;
    explicit Ref(T* object) : object(object) {}
    Ref(Ref&& other) noexcept : object(std::exchange(other.object, nullptr)) {}
    Ref& operator=(Ref&& other) noexcept {
        if (this != &other) {
            Reset();
            object = std::exchange(other.object, nullptr);
        }
        return *this;
    }
    Ref(const Ref&) = delete;
    Ref& operator=(const Ref&) = delete;
    ~Ref() { Reset(); }

    void Reset() {
        if (object) std::exchange(object, nullptr)->Release();
    }
    T* Get() const { return object; }
    T* operator->() const { return object; }
    T& operator*() const { return *object; }
    explicit operator bool() const { return object != nullptr; }

private:
    T* object = nullptr;
};

}  // namespace mibsift
