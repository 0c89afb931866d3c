#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <optional>

// Hands items from one thread to another in order, holding at most `capacity` of them, so a
// fast producer waits for its consumer and memory stays flat.
template <typename Item> class BoundedQueue {
public:
    explicit BoundedQueue(std::size_t capacity) : m_capacity(capacity) {}

    // Waits for room; false (the item dropped) once the consumer has abandoned the queue.
    bool push(Item item) {
        std::unique_lock lock(m_mutex);
        m_space.wait(lock, [&] { return m_items.size() < m_capacity || m_abandoned; });
        if (m_abandoned)
            return false;
        m_items.push_back(std::move(item));
        m_ready.notify_one();
        return true;
    }

    // The producer is done: take() returns nothing once the items left are taken.
    void close() {
        const std::lock_guard lock(m_mutex);
        m_closed = true;
        m_ready.notify_one();
    }

    // Waits for the next item; nothing once the queue is closed and empty.
    std::optional<Item> take() {
        std::unique_lock lock(m_mutex);
        m_ready.wait(lock, [&] { return !m_items.empty() || m_closed; });
        if (m_items.empty())
            return std::nullopt;
        Item item = std::move(m_items.front());
        m_items.pop_front();
        m_space.notify_one();
        return item;
    }

    // The consumer takes nothing more: a waiting or later push() returns false.
    void abandon() {
        const std::lock_guard lock(m_mutex);
        m_abandoned = true;
        m_items.clear();
        m_space.notify_all();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_ready;
    std::condition_variable m_space;
    std::deque<Item> m_items;
    std::size_t m_capacity;
    bool m_closed = false;
    bool m_abandoned = false;
};
