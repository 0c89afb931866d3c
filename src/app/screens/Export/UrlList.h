#pragma once

#include <QList>
#include <QUrl>
#include <QVariant>

// The file addresses QML hands over: a list of urls as C++ gave it, or a script's array.
inline QList<QUrl> urlList(const QVariant& value) {
    if (value.metaType() == QMetaType::fromType<QList<QUrl>>())
        return value.value<QList<QUrl>>();
    QList<QUrl> urls;
    for (const QVariant& each : value.toList())
        urls.append(each.toUrl());
    return urls;
}
