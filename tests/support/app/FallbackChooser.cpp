#include "FallbackChooser.h"

#include <QAbstractItemModel>
#include <QAbstractItemView>
#include <QApplication>
#include <QCompleter>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QTest>

namespace {

QListView* list(QFileDialog* dialog) {
    return dialog->findChild<QListView*>(QStringLiteral("listView"));
}

// The row's centre in the list's viewport, once the list shows it.
std::optional<QPoint> rowCentre(QFileDialog* dialog, const QString& name) {
    QListView* view = list(dialog);
    std::optional<QPoint> found;
    QTest::qWaitFor([&] {
        const QAbstractItemModel* rows = view->model();
        for (int row = 0; row < rows->rowCount(view->rootIndex()); ++row) {
            const QModelIndex index = rows->index(row, 0, view->rootIndex());
            if (index.data().toString() == name) {
                view->scrollTo(index);
                found = view->visualRect(index).center();
                return true;
            }
        }
        return false;
    });
    return found;
}

} // namespace

namespace FallbackChooser {

QFileDialog* shown() {
    QFileDialog* found = nullptr;
    QTest::qWaitFor([&] {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            auto* dialog = qobject_cast<QFileDialog*>(widget);
            if (dialog && dialog->isVisible())
                found = dialog;
        }
        return found != nullptr;
    });
    // Typing goes where a person's would: into the dialog in front.
    if (found) {
        found->activateWindow();
        QTest::qWaitForWindowActive(found);
    }
    return found;
}

QLineEdit* nameField(QFileDialog* dialog) {
    return dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
}

QPushButton* acceptButton(QFileDialog* dialog) {
    // The dialog relabels its one accepting button as it goes: Open, Save or Choose.
    return dialog->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"))
        ->button(QDialogButtonBox::Open);
}

void typeName(QFileDialog* dialog, const QString& name) {
    QLineEdit* field = nameField(dialog);
    field->setFocus();
    QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(field, Qt::Key_Backspace);
    QTest::keyClicks(field, name);
}

bool clickRow(QFileDialog* dialog, const QString& name, Qt::KeyboardModifiers modifiers) {
    const std::optional<QPoint> centre = rowCentre(dialog, name);
    if (!centre)
        return false;
    QTest::mouseClick(list(dialog)->viewport(), Qt::LeftButton, modifiers, *centre);
    return true;
}

bool enterFolder(QFileDialog* dialog, const QString& name) {
    const std::optional<QPoint> centre = rowCentre(dialog, name);
    if (!centre)
        return false;
    const QString inside = QDir(dialog->directory()).filePath(name);
    QTest::mouseDClick(list(dialog)->viewport(), Qt::LeftButton, {}, *centre);
    return QTest::qWaitFor([&] { return dialog->directory().absolutePath() == inside; });
}

void accept(QFileDialog* dialog) {
    // What was typed may have opened the completer's list, which would take the click.
    if (const QCompleter* completer = nameField(dialog)->completer())
        completer->popup()->hide();
    QTest::mouseClick(acceptButton(dialog), Qt::LeftButton);
}

void cancel(QFileDialog* dialog) {
    QTest::keyClick(dialog, Qt::Key_Escape);
}

} // namespace FallbackChooser
