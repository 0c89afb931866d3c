#pragma once

#include <QJSEngine>
#include <QQmlEngine>

// QML asks each engine for the app's objects, so every window (and every test) binds to the
// objects it was given rather than to one set made for the whole process. An engine carries them
// as properties named after their classes.
template <typename T> void provideSingleton(QQmlEngine& engine, T* object) {
    engine.setProperty(T::staticMetaObject.className(), QVariant::fromValue(object));
}

template <typename T> T* engineSingleton(QQmlEngine* engine) {
    auto* object = engine->property(T::staticMetaObject.className()).template value<T*>();
    QJSEngine::setObjectOwnership(object, QJSEngine::CppOwnership);
    return object;
}
