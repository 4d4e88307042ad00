/*
 * Builds windows and menu bars at run time from Designer forms kept in a nib's folder.
 * CreateNibReference finds the folder and returns a reference that holds nothing else; a form is
 * read when CreateWindowFromNib or SetMenuBarFromNib asks for it by name. The finished widget tree
 * then goes to the window or menu code, and a form of the wrong kind is deleted here.
 */
#include "carbon/Nibs.h"
#include "carbon/CarbonApplication.h"
#include "carbon/ControlRef.h"
#include "carbon/MenuBar.h"
#include "carbon/WindowRef.h"
#include "corefoundation/MainBundle.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QMenuBar>
#include <QPointer>
#include <QUiLoader>


struct OpaqueIBNibRef {
    QDir folder;
};

namespace {

// Constructed without library paths: the loader would otherwise load every
// Designer plug-in, and QtQuick with them.
QUiLoader& loader()
{
    // The loader is a child of the application object and dies with it; the QPointer then turns
    // null and a later call builds a new one.
    static QPointer<QUiLoader> instance;
    if (!instance) {
        QStringList paths = QCoreApplication::libraryPaths();
        QCoreApplication::setLibraryPaths({});
        instance = new QUiLoader(QCoreApplication::instance());
        QCoreApplication::setLibraryPaths(paths);
    }
    return *instance;
}

// The form of one nib object; null when the file is missing or unreadable.
QWidget* loadForm(IBNibRef nib, CFStringRef name)
{
    QFile file(nib->folder.filePath(QString::fromStdString(tw::utf8(name)) + ".ui"));
    if (!file.open(QIODevice::ReadOnly))
        return nullptr;
    // One loader serves every nib, so relative paths in a form need this nib's folder set before
    // the load.
    loader().setWorkingDirectory(nib->folder);
    return loader().load(&file);
}

} // namespace

OSStatus CreateNibReference(CFStringRef nibName, IBNibRef* outNibRef)
{
    if (!nibName || !outNibRef)
        return paramErr;
    QDir folder(QString::fromStdString(tw::mainBundle().resourcesFolder));
    QString path = folder.filePath(QString::fromStdString(tw::utf8(nibName)) + ".nib");
    if (!QDir(path).exists())
        return kIBCarbonRuntimeCantFindNibFile;
    *outNibRef = new OpaqueIBNibRef{QDir(path)};
    return noErr;
}

void DisposeNibReference(IBNibRef nibRef) { delete nibRef; }

OSStatus CreateWindowFromNib(IBNibRef nibRef, CFStringRef name, WindowRef* outWindow)
{
    if (!nibRef || !name || !outWindow)
        return paramErr;
    tw::CarbonApplication::instance();
    QWidget* form = loadForm(nibRef, name);
    if (!form)
        return kIBCarbonRuntimeCantFindObject;
    // A menu bar is a widget too, but no window; nothing has taken the form yet, so it is deleted
    // here.
    if (qobject_cast<QMenuBar*>(form)) {
        delete form;
        return kIBCarbonRuntimeObjectNotOfRequestedType;
    }
    *outWindow = tw::adoptWindow(form);
    tw::armControls(form);
    tw::attachMenuBar(form);
    return noErr;
}

OSStatus SetMenuBarFromNib(IBNibRef nibRef, CFStringRef name)
{
    if (!nibRef || !name)
        return paramErr;
    tw::CarbonApplication::instance();
    QWidget* form = loadForm(nibRef, name);
    if (!form)
        return kIBCarbonRuntimeCantFindObject;
    // The bar may be the form itself or lie deeper in it, as in a main window.
    auto bar = qobject_cast<QMenuBar*>(form);
    if (!bar)
        bar = form->findChild<QMenuBar*>();
    if (!bar) {
        delete form;
        return kIBCarbonRuntimeObjectNotOfRequestedType;
    }
    tw::setApplicationMenus(bar, form);
    return noErr;
}
