#pragma once

#include <functional>
#include <utility>

// Keeps the cache folders marked as in use while it lives (AppModel::holdCache): work that writes
// into them, such as a ZIP export or a preview render, holds one for as long as it runs.
class CacheHold {
public:
    CacheHold() = default;
    explicit CacheHold(std::function<void()> release) : m_release(std::move(release)) {}
    ~CacheHold() { release(); }
    CacheHold(CacheHold&& other) noexcept : m_release(std::exchange(other.m_release, {})) {}
    CacheHold& operator=(CacheHold&& other) noexcept {
        if (this != &other) {
            release();
            m_release = std::exchange(other.m_release, {});
        }
        return *this;
    }
    CacheHold(const CacheHold&) = delete;
    CacheHold& operator=(const CacheHold&) = delete;

    // Ends the hold before the end of its scope; later calls do nothing.
    void release() {
        if (m_release)
            std::exchange(m_release, {})();
    }

private:
    std::function<void()> m_release;
};
