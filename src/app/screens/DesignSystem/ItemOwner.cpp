/*
 * Makes the given owner the item's QObject parent, so that destroying the owner deletes the item.
 */
#include "ItemOwner.h"

ItemOwner::ItemOwner(QObject* owned) : QObject(owned), m_owned(owned) {}

void ItemOwner::setOwner(QObject* owner) {
    if (owner == m_owner)
        return;
    m_owner = owner;
    m_owned->setParent(owner);
    emit ownerChanged();
}

ItemOwner* ItemOwner::qmlAttachedProperties(QObject* owned) {
    return new ItemOwner(owned);
}
