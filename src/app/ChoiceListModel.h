#pragma once

#include "SyncedListModel.h"

#include <QQmlEngine>
#include <QString>

#include <functional>

// A choice a screen offers: the value it stands for, its title and, where it shows one, its
// symbol.
struct Choice {
    QString id;
    QString title;
    QString symbol;

    bool operator==(const Choice&) const = default;
};

// A screen's fixed list of choices, read from a function so that a change of the interface
// language retitles the rows in place.
//
// Roles: value (the choice's id), title, symbol.
class ChoiceListModel : public SyncedListModel<Choice> {
    Q_OBJECT
    QML_ANONYMOUS

public:
    enum Role { valueRole = Qt::UserRole + 1, titleRole, symbolRole };
    using Choices = std::function<QList<Choice>()>;

    explicit ChoiceListModel(Choices choices, QObject* parent = nullptr);

    // Reads the choices again, after a change of the interface language.
    void refresh();
    // The row of the choice of that value; -1 when none has it.
    Q_INVOKABLE int indexOf(const QString& value) const;

    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

private:
    Choices m_choices;
};
