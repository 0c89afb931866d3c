#pragma once

#include "AudioError.h"

#include <QString>

// The refusal of a preset name that no saved preset has. It keeps the invalid-settings code that
// callers check; the name lets a command say what went wrong.
class UnknownPresetError : public AudioError {
public:
    explicit UnknownPresetError(QString name)
        : AudioError(Code::invalidSettings), m_name(std::move(name)) {}

    const QString& name() const { return m_name; }

private:
    QString m_name;
};
