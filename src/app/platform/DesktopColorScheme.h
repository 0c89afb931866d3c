#pragma once

#include <QObject>

class QDBusVariant;

// The desktop's light or dark preference, read from the desktop portal and followed as it changes.
// Where no portal answers, the desktop counts as light.
class DesktopColorScheme : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool prefersDark READ prefersDark NOTIFY prefersDarkChanged)

public:
    explicit DesktopColorScheme(QObject* parent = nullptr);

    bool prefersDark() const { return m_prefersDark; }

signals:
    void prefersDarkChanged();

private slots:
    void settingChanged(const QString& group, const QString& key, const QDBusVariant& value);

private:
    void apply(const QVariant& scheme);

    bool m_prefersDark = false;
};
