#pragma once

#include "EngineSingleton.h"
#include "QtTranslations.h"

#include <QObject>
#include <QString>

class AppSettings;

// The interface texts for QML. A binding passes `revision` along with the key, so every text on
// screen is looked up again when the language changes.
class TextLookup : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(Texts)
    QML_SINGLETON
    Q_PROPERTY(int revision READ revision NOTIFY languageApplied)
    Q_PROPERTY(bool rightToLeft READ rightToLeft NOTIFY languageApplied)

public:
    // The language applied is current for the whole process, C++ texts too, while this lives.
    explicit TextLookup(AppSettings* settings, QObject* parent = nullptr);
    ~TextLookup() override;
    static TextLookup* create(QQmlEngine* engine, QJSEngine*) {
        return engineSingleton<TextLookup>(engine);
    }

    int revision() const { return m_revision; }
    bool rightToLeft() const { return m_rightToLeft; }

    // The text of key in the language applied last; the revision only marks the binding's
    // dependence on it.
    Q_INVOKABLE QString t(const QString& key, int revision) const;

signals:
    void languageApplied();

private:
    void apply();

    AppSettings* m_settings;
    int m_revision = 0;
    bool m_rightToLeft = false;
    QtTranslations m_qtTexts;
};
