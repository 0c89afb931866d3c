#pragma once

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

// Gives an item an owner that frees it. An item a control makes for itself from a Component, such
// as a SwipeDelegate's swipe.right, has only a visual parent under Qt 6.4 and outlives the
// control; `ItemOwner.owner: control` in the Component frees it with the control.
class ItemOwner : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("ItemOwner is only attached.")
    QML_ATTACHED(ItemOwner)
    Q_PROPERTY(QObject* owner READ owner WRITE setOwner NOTIFY ownerChanged)

public:
    explicit ItemOwner(QObject* owned);

    QObject* owner() const { return m_owner; }
    void setOwner(QObject* owner);

    static ItemOwner* qmlAttachedProperties(QObject* owned);

signals:
    void ownerChanged();

private:
    QObject* m_owned;
    QPointer<QObject> m_owner;
};
