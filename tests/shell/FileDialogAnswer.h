#pragma once
// The user's answer to the next file dialog, given from the event loop that
// the dialog runs.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <string>

// Chooses name in folder, or cancels when name is empty; saving over a file
// is confirmed. The filters the dialog offered land in *filters.
inline void answerFileDialog(const std::string& folder, const std::string& name, QStringList* filters = nullptr)
{
    QTimer::singleShot(0, [folder, name, filters] {
        auto dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        if (filters)
            *filters = dialog->nameFilters();
        if (name.empty()) {
            dialog->reject();
            return;
        }
        QString where = QString::fromStdString(folder);
        dialog->setDirectory(where);
        dialog->selectFile(where + "/" + QString::fromStdString(name));
        QTimer::singleShot(0, [] {
            if (auto box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()))
                box->button(QMessageBox::Yes)->click();
        });
        QMetaObject::invokeMethod(dialog, "accept");
    });
}
