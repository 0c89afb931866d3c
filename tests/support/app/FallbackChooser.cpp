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

// The row's centre in the list's viewport, once the list shows it where it stays: the files
// arrive from another thread and are sorted a moment later.
std::optional<QPoint> rowCentre(QFileDialog* dialog, const QString& name) {
    QListView* view = list(dialog);
    std::optional<QPoint> found;
    const bool listed = QTest::qWaitFor([&] {
        const QAbstractItemModel* rows = view->model();
        std::optional<QPoint> now;
        for (int row = 0; row < rows->rowCount(view->rootIndex()); ++row) {
            const QModelIndex index = rows->index(row, 0, view->rootIndex());
            if (index.data().toString() == name) {
                view->scrollTo(index);
                now = view->visualRect(index).center();
            }
        }
        const bool settled = now && now == found;
        found = now;
        return settled;
    });
    return listed ? found : std::nullopt;
}

} // namespace

namespace FallbackChooser {

QFileDialog* shown() {
    QFileDialog* found = nullptr;
    const bool open = QTest::qWaitFor([&] {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            auto* dialog = qobject_cast<QFileDialog*>(widget);
            if (dialog && dialog->isVisible())
                found = dialog;
        }
        return found != nullptr;
    });
    if (!open)
        return nullptr;
    // Typing goes where a person's would: into the dialog in front.
    found->activateWindow();
    (void)QTest::qWaitForWindowActive(found);
    return found;
}

QLineEdit* nameField(QFileDialog* dialog) {
    return dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
}

QPushButton* acceptButton(QFileDialog* dialog) {
    // Open or Save as the dialog is set up, and relabelled as it goes (Choose for a folder).
    const auto* box = dialog->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
    for (QAbstractButton* button : box->buttons()) {
        if (box->buttonRole(button) == QDialogButtonBox::AcceptRole)
            return qobject_cast<QPushButton*>(button);
    }
    return nullptr;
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
    const QString inside = QDir(dialog->directory()).filePath(name);
    if (!clickRow(dialog, name))
        return false;
    QTest::keyClick(list(dialog), Qt::Key_Return);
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
