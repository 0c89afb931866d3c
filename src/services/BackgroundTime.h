#pragma once

#include <QString>

#include <functional>

// Keeps the system from taking the machine away while work runs. A grant is a token; the
// invalid token means nothing was granted and the work goes on regardless.
class BackgroundTime {
public:
    using Token = quint64;
    static constexpr Token invalid = 0;

    virtual ~BackgroundTime() = default;

    // `expired` is called on the main thread when the system ends the grant before end().
    virtual Token begin(const QString& name, std::function<void()> expired) = 0;
    virtual void end(Token token) = 0;
};
