#pragma once

#include <exception>

// Cooperative cancellation surfaces as this one error, never as the "cancelled" code.
class CancellationError : public std::exception {
public:
    const char* what() const noexcept override { return "cancelled"; }
};

#include <stop_token>

// Every chunk of long work begins here.
inline void throwIfCancelled(const std::stop_token& token) {
    if (token.stop_requested())
        throw CancellationError();
}
