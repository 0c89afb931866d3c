#pragma once

#include <QString>
#include <QUuid>

// The stored and file-name form of an id: hyphenated, upper case, no braces.
inline QString uuidText(const QUuid& id) {
    return id.toString(QUuid::WithoutBraces).toUpper();
}
