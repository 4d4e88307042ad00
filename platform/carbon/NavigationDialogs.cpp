/*
 * Runs the open and save dialogs with QFileDialog and hands the result back as a list of FSSpecs.
 * A create call only stores settings, NavDialogRun shows the dialog and stores the chosen path,
 * and NavDialogGetReply turns that path into a reply, so they must be called in that order. The AE
 * functions read and free the list in the reply. A reply owns its data and stays usable after
 * NavDialogDispose.
 */
#include "carbon/CarbonApplication.h"
#include "carbon/Navigation.h"
#include "files/FileTypes.h"
#include "files/FolderIds.h"

#include <QFileDialog>

#include <cstring>
#include <optional>
#include <string>
#include <vector>

// Owned by the descriptor whose dataHandle points to it, and freed by AEDisposeDesc; copying a
// descriptor does not copy the files.
struct OpaqueAEDataStorage {
    std::vector<FSSpec> files;
};

// Settings and result only; the Qt dialog exists just during NavDialogRun. ran with no chosen path
// means that the user cancelled.
struct OpaqueNavDialogRef {
    bool save = false;
    OSType fileType = 0;
    QString title;
    QString proposedName;
    std::optional<std::string> chosen;
    bool ran = false;
};

namespace {

QString filterFor(OSType fileType)
{
    // A type described as "Picture" with the extension "pic" gives "Picture (*.pic)"; without an
    // extension the empty result leaves the dialog unfiltered.
    std::string extension = tw::extensionForType(fileType);
    if (extension.empty())
        return QString();
    return QString::fromStdString(tw::descriptionOfType(fileType) + " (*." + extension + ")");
}

OpaqueNavDialogRef* makeDialog(const NavDialogCreationOptions* options, bool save, OSType fileType)
{
    auto dialog = new OpaqueNavDialogRef();
    dialog->save = save;
    dialog->fileType = fileType;
    // The texts are copied, so the caller may release its strings once the dialog is created. No
    // other option is read.
    if (options && options->windowTitle)
        dialog->title = QString::fromStdString(tw::utf8(options->windowTitle));
    if (options && options->saveFileName)
        dialog->proposedName = QString::fromStdString(tw::utf8(options->saveFileName));
    return dialog;
}

} // namespace

OSErr AECountItems(const AEDescList* list, SInt32* count)
{
    if (!list || !count)
        return paramErr;
    *count = list->dataHandle ? SInt32(list->dataHandle->files.size()) : 0;
    return noErr;
}

OSErr AEGetNthPtr(const AEDescList* list, SInt32 index, DescType desiredType, AEKeyword* keyword,
                  DescType* typeCode, void* dataPtr, Size maximumSize, Size* actualSize)
{
    if (!list || !dataPtr || maximumSize < 0)
        return paramErr;
    // Indexes count from 1: with two files, 2 reads files[1], while 0 and 3 are not found.
    if (!list->dataHandle || index < 1 || size_t(index) > list->dataHandle->files.size())
        return errAEDescNotFound;
    if (desiredType != typeFSS && desiredType != typeWildCard)
        return errAECoercionFail;
    const FSSpec& spec = list->dataHandle->files[size_t(index - 1)];
    // Copies no more than the buffer holds. actualSize below still reports the full size, so a
    // caller can tell that the data was cut short.
    std::memcpy(dataPtr, &spec, std::min<size_t>(size_t(maximumSize), sizeof spec));
    if (keyword)
        *keyword = keyAEWildCard;
    if (typeCode)
        *typeCode = typeFSS;
    if (actualSize)
        *actualSize = Size(sizeof spec);
    return noErr;
}

OSErr AEDisposeDesc(AEDesc* desc)
{
    if (!desc)
        return paramErr;
    // Deleting null does nothing, so an empty descriptor is accepted. The reset afterwards makes
    // it count as an empty list and lets it be disposed of again.
    delete desc->dataHandle;
    *desc = AEDesc{typeNull, nullptr};
    return noErr;
}

OSStatus NavGetDefaultDialogCreationOptions(NavDialogCreationOptions* outOptions)
{
    if (!outOptions)
        return paramErr;
    *outOptions = NavDialogCreationOptions{};
    outOptions->version = kNavDialogCreationOptionsVersion;
    outOptions->location = Point{-1, -1};
    return noErr;
}

OSStatus NavCreateGetFileDialog(const NavDialogCreationOptions* inOptions, NavTypeListHandle inTypeList, NavEventUPP,
                                NavPreviewUPP, NavObjectFilterUPP, void*, NavDialogRef* outDialog)
{
    if (!outDialog)
        return paramErr;
    OSType type = 0;
    // Only the first type of the list is used; it decides the filter.
    if (inTypeList && *inTypeList && (*inTypeList)->osTypeCount > 0)
        type = (*inTypeList)->osType[0];
    *outDialog = makeDialog(inOptions, false, type);
    return noErr;
}

OSStatus NavCreatePutFileDialog(const NavDialogCreationOptions* inOptions, OSType inFileType, OSType, NavEventUPP,
                                void*, NavDialogRef* outDialog)
{
    if (!outDialog)
        return paramErr;
    *outDialog = makeDialog(inOptions, true, inFileType);
    return noErr;
}

OSStatus NavDialogRun(NavDialogRef inDialog)
{
    if (!inDialog)
        return paramErr;
    tw::CarbonApplication::instance();
    QFileDialog dialog;
    // Qt wants this option set before the dialog's other properties.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setWindowModality(Qt::ApplicationModal);
    if (!inDialog->title.isEmpty())
        dialog.setWindowTitle(inDialog->title);
    QString filter = filterFor(inDialog->fileType);
    if (!filter.isEmpty())
        dialog.setNameFilter(filter);
    if (inDialog->save) {
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        // Lets the user type the name of a file that does not exist yet.
        dialog.setFileMode(QFileDialog::AnyFile);
        // Added to a name typed without an extension: with "pic", "Sketch" becomes "Sketch.pic".
        // An empty suffix adds nothing.
        dialog.setDefaultSuffix(QString::fromStdString(tw::extensionForType(inDialog->fileType)));
        if (!inDialog->proposedName.isEmpty())
            dialog.selectFile(inDialog->proposedName);
    } else {
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setFileMode(QFileDialog::ExistingFile);
    }
    // Cleared before the dialog runs, so that cancelling a second run does not leave the first
    // run's file as the result.
    inDialog->chosen.reset();
    inDialog->ran = true;
    if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
        inDialog->chosen = dialog.selectedFiles().first().toStdString();
    // Cancelling is not an error here; NavDialogGetReply reports it as userCanceledErr.
    return noErr;
}

OSStatus NavDialogGetReply(NavDialogRef inDialog, NavReplyRecord* outReply)
{
    if (!inDialog || !outReply)
        return paramErr;
    *outReply = NavReplyRecord{};
    // The record is filled with empty values before the checks below, so after their errors it can
    // still be passed to NavDisposeReply.
    outReply->version = kNavReplyRecordVersion;
    outReply->selection = AEDesc{typeNull, nullptr};
    if (!inDialog->ran)
        return paramErr;
    if (!inDialog->chosen)
        return userCanceledErr;
    outReply->validRecord = true;
    // Looked up when the reply is fetched, so it must be read before the program writes the file.
    outReply->replacing = inDialog->save && QFileInfo::exists(QString::fromStdString(*inDialog->chosen));
    auto storage = new OpaqueAEDataStorage();
    FSSpec spec{};
    // A name an FSSpec cannot hold leaves the selection empty.
    if (tw::specOfPath(*inDialog->chosen, &spec))
        storage->files.push_back(spec);
    // The reply now owns the storage. Another call makes a new list and a new name, which need
    // their own NavDisposeReply.
    outReply->selection = AEDesc{typeAEList, storage};
    // For "docs/a.txt" the slash is at 4 and the name starts at 5. Without a slash, npos + 1 wraps
    // to 0 and the whole path is the name.
    std::string name = inDialog->chosen->substr(inDialog->chosen->rfind('/') + 1);
    outReply->saveFileName = CFStringCreateWithCString(nullptr, name.c_str(), kCFStringEncodingUTF8);
    return noErr;
}

OSStatus NavDisposeReply(NavReplyRecord* inReply)
{
    if (!inReply)
        return paramErr;
    AEDisposeDesc(&inReply->selection);
    // CFRelease must not be given null, and a reply without a chosen file has no name.
    if (inReply->saveFileName)
        CFRelease(inReply->saveFileName);
    // Cleared so that a second call finds nothing left to release.
    inReply->saveFileName = nullptr;
    inReply->validRecord = false;
    return noErr;
}

void NavDialogDispose(NavDialogRef inDialog) { delete inDialog; }
