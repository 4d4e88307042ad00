/*
 * These tests cover dialogs and what belongs to them: modal loops, text fields, little arrows,
 * help tags and file dialogs. Modal calls block, so whatever is to happen inside one is scheduled
 * beforehand, as a timer or a single shot, and runs once the nested loop turns. The tests then
 * look at both the Carbon results and the Qt widgets, and undo shared state such as the host clock
 * before they end.
 */
#include "CarbonTestSupport.h"
#include "carbon/HelpTag.h"
#include "files/Files.h"
#include "files/FolderIds.h"
#include "mach/HostClock.h"

#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTimer>

#include <cstring>
#include <csignal>
#include <fstream>

namespace {

// Fills every content entry with the same Pascal string: a length byte of 8, then the eight
// characters with no terminator.
HMHelpContentRec tagOver(Rect hotRect)
{
    HMHelpContentRec content{};
    content.version = kMacHelpVersion;
    content.absHotRect = hotRect;
    for (auto& c : content.content) {
        c.contentType = kHMPascalStrContent;
        c.u.tagString[0] = 8;
        std::memcpy(c.u.tagString + 1, "Preset 3", 8);
    }
    return content;
}

struct ModalSeen {
    WindowRef dialog = nullptr;
    bool modalWhileRunning = false;
};

// Runs inside the modal loop. The modal state is read first, because hiding the window and ending
// the loop would both change it.
void endDialog(EventLoopTimerRef, void* data)
{
    auto seen = static_cast<ModalSeen*>(data);
    seen->modalWhileRunning = QApplication::activeModalWidget() == tw::widgetOf(seen->dialog);
    HideWindow(seen->dialog);
    QuitAppModalLoopForWindow(seen->dialog);
}

} // namespace

TEST(ModalLoop, RunsUntilItsWindowEndsItFromATimer)
{
    // Time moves only when the test says so, which makes the timer's due moment exact and spares a
    // real wait.
    tw::ManualClock clock;
    tw::setHostClock(&clock);
    ModalSeen seen;
    seen.dialog = loadFixtureWindow("Dialog");
    EventLoopTimerRef timer = nullptr;
    // Due after 0.5 seconds, with interval 0 so that it does not repeat.
    InstallEventLoopTimer(GetMainEventLoop(), 0.5, 0, endDialog, &seen, &timer);
    // 500,000,000 nanoseconds are the timer's 0.5 seconds. It is due before the modal loop starts
    // and fires once that loop runs.
    clock.advance(500'000'000);
    ShowWindow(seen.dialog);
    SelectWindow(seen.dialog);
    EXPECT_EQ(RunAppModalLoopForWindow(seen.dialog), noErr);
    EXPECT_TRUE(seen.modalWhileRunning);
    EXPECT_FALSE(IsWindowVisible(seen.dialog));
    // The window is modal only for the length of the loop; left modal, it would block the other
    // windows if shown again.
    EXPECT_EQ(tw::widgetOf(seen.dialog)->windowModality(), Qt::NonModal);
    EXPECT_EQ(QuitAppModalLoopForWindow(seen.dialog), paramErr) << "no loop runs";
    EXPECT_EQ(SetThemeCursor(kThemeArrowCursor), noErr);
    RemoveEventLoopTimer(timer);
    // The clock is a local object, so it must be detached before the test returns.
    tw::setHostClock(nullptr);
    DisposeWindow(seen.dialog);
    drainQtEvents();
}

namespace {

// Global because a control action gets no user data. Each test that uses it has to empty it first.
std::vector<ControlPartCode> gArrowParts;

void arrowAction(ControlRef, ControlPartCode part) { gArrowParts.push_back(part); }

} // namespace

TEST(DialogControls, EditTextIsSetSelectedAndReadAsMacRoman)
{
    WindowRef dialog = loadFixtureWindow("Dialog");
    ControlRef field = fixtureControl(dialog, 3000);
    // 0x8E is é in MacRoman, one byte, so the string is 6 bytes long and the selection 0 to 6
    // covers all of it. In the UTF-8 literal below the same letter takes two bytes.
    const char* name = "Bass \x8E";
    ASSERT_EQ(SetControlData(field, 0, kControlEditTextTextTag, ByteCount(std::strlen(name)), name), noErr);
    ControlEditTextSelectionRec all{0, SInt16(std::strlen(name))};
    ASSERT_EQ(SetControlData(field, 0, kControlEditTextSelectionTag, sizeof all, &all), noErr);
    auto edit = widgetAs<QLineEdit>(field);
    EXPECT_EQ(edit->text(), QString::fromUtf8("Bass \xC3\xA9"));
    EXPECT_EQ(edit->selectedText(), edit->text());

    char buffer[80] = {};
    ByteCount size = 0;
    // One byte is held back from the zeroed buffer, so the text is terminated for the string
    // comparison whatever the call writes.
    ASSERT_EQ(GetControlData(field, 0, kControlEditTextTextTag, sizeof buffer - 1, buffer, &size), noErr);
    EXPECT_EQ(size, std::strlen(name));
    EXPECT_STREQ(buffer, name);
    // 100 characters do not fit into the 79 bytes offered. The call still succeeds and reports
    // 100.
    edit->setText(QString(100, 'x'));
    ASSERT_EQ(GetControlData(field, 0, kControlEditTextTextTag, sizeof buffer - 1, buffer, &size), noErr);
    EXPECT_EQ(size, 100u) << "the whole length, so a caller sees what did not fit";

    ControlRef label = fixtureControl(dialog, 1006);
    ASSERT_EQ(SetControlData(label, 0, kControlStaticTextTextTag, 2, "15"), noErr);
    EXPECT_EQ(widgetAs<QLabel>(label)->text(), "15");
    // The little arrows hold no text, so the tag is refused for that control rather than ignored.
    EXPECT_EQ(SetControlData(fixtureControl(dialog, 1007), 0, kControlEditTextTextTag, 2, "15"),
              errDataNotSupported);
    DisposeWindow(dialog);
    drainQtEvents();
}

TEST(DialogControls, LittleArrowsCallTheirActionAtEitherEndToo)
{
    WindowRef dialog = loadFixtureWindow("Dialog");
    ControlRef arrows = fixtureControl(dialog, 1007);
    SetControlAction(arrows, arrowAction);
    gArrowParts.clear();
    auto bar = widgetAs<QScrollBar>(arrows);
    // 1 and 15 are the ends. Stepping down at 1 and up at 15 cannot move the value, yet the action
    // is called, so it has to hang on the press and not on a change of value. Setting the value
    // from the program adds no entry.
    SetControl32BitValue(arrows, 1);
    bar->triggerAction(QAbstractSlider::SliderSingleStepSub);
    bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    SetControl32BitValue(arrows, 15);
    bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_EQ(gArrowParts, (std::vector<ControlPartCode>{kControlUpButtonPart, kControlDownButtonPart,
                                                          kControlDownButtonPart}));
    DisposeWindow(dialog);
    drainQtEvents();
}

TEST(HelpTag, ShownBelowItsHotRectangleAndHidden)
{
    HMHelpContentRec content{};
    content.version = kMacHelpVersion;
    // Top 80, left 100, bottom 92, right 132: as a QRect that is x 100, y 80, 32 wide and 12 high.
    // The tag has to start below 92, in line with the left edge.
    content.absHotRect = Rect{80, 100, 92, 132};
    content.tagSide = kHMDefaultSide;
    for (auto& c : content.content) {
        c.contentType = kHMPascalStrContent;
        c.u.tagString[0] = 4;
        std::memcpy(c.u.tagString + 1, "In 5", 4);
    }
    ASSERT_EQ(HMDisplayTag(&content), noErr);
    tw::ShownHelpTag tag = tw::shownHelpTag();
    EXPECT_TRUE(tag.visible);
    EXPECT_EQ(tag.text, "In 5");
    EXPECT_EQ(tag.hotRect, QRect(100, 80, 32, 12));
    EXPECT_EQ(tag.position.x(), 100);
    EXPECT_GT(tag.position.y(), 92);
    EXPECT_EQ(HMHideTag(), noErr);
    EXPECT_FALSE(tw::shownHelpTag().visible);
    // A record with another version is refused as a whole and shows nothing.
    content.version = 2;
    EXPECT_EQ(HMDisplayTag(&content), paramErr);
    EXPECT_FALSE(tw::shownHelpTag().visible);
}

TEST(HelpTag, GoesWithTheWindowUnderItWhenThatWindowIsHidden)
{
    WindowRef window = loadFixtureWindow("MainWindow");
    ASSERT_NE(window, nullptr);
    // At (100, 80) with this size the window covers x 100 to 315 and y 80 to 245. The first
    // rectangle below lies inside that area, the second well outside.
    SizeWindow(window, 215, 165, false);
    MoveWindow(window, 100, 80, false);
    ShowWindow(window);
    drainQtEvents();
    // One tag over the window, one beside it.
    const HMHelpContentRec over = tagOver(Rect{120, 130, 132, 160});
    const HMHelpContentRec beside = tagOver(Rect{400, 500, 412, 530});
    for (const HMHelpContentRec* content : {&beside, &over}) {
        ShowWindow(window);
        drainQtEvents();
        ASSERT_EQ(HMDisplayTag(content), noErr);
        HideWindow(window);
        drainQtEvents();
        EXPECT_EQ(tw::shownHelpTag().visible, content == &beside)
            << (content == &beside ? "a tag elsewhere stays" : "the hidden window takes its tag");
        EXPECT_EQ(HMHideTag(), noErr);
    }
    ShowWindow(window);
    drainQtEvents();
    // The tag over the window is shown in between and then replaced. Hiding the window must go by
    // the tag on screen now, not by one shown earlier.
    ASSERT_EQ(HMDisplayTag(&beside), noErr);
    ASSERT_EQ(HMDisplayTag(&over), noErr);
    ASSERT_EQ(HMDisplayTag(&beside), noErr);
    HideWindow(window);
    drainQtEvents();
    EXPECT_TRUE(tw::shownHelpTag().visible) << "only the window under the shown tag counts";
    EXPECT_EQ(HMHideTag(), noErr);
    DisposeWindow(window);
    drainQtEvents();
}

namespace {

// The user's answer to the file dialog that is about to open: a file name
// in folder, or cancel when name is empty.
void answerFileDialog(QString folder, QString name, QStringList* filters)
{
    // Must be called before the dialog is run: NavDialogRun blocks, and this shot fires inside its
    // loop, when the dialog is the active modal widget. The strings are captured by copy since the
    // parameters are gone by then; filters is a pointer and has to stay valid until the shot has
    // run.
    QTimer::singleShot(0, [=] {
        auto dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        *filters = dialog->nameFilters();
        if (name.isEmpty()) {
            dialog->reject();
            return;
        }
        dialog->setDirectory(folder);
        dialog->selectFile(folder + "/" + name);
        // Called by name because QFileDialog's accept is protected.
        QMetaObject::invokeMethod(dialog, "accept");
    });
}

// The file dialogs as the mixer runs them; the chosen file's FSSpec.
bool chooseFile(bool open, OSType code, FSSpec* spec)
{
    NavDialogCreationOptions options;
    NavGetDefaultDialogCreationOptions(&options);
    NavDialogRef dialog = nullptr;
    // A list of one type. The call wants a handle, a pointer to a pointer, which is why list
    // exists.
    NavTypeList types{code, 0, 1, {code}};
    NavTypeList* list = &types;
    OSStatus made = open ? NavCreateGetFileDialog(&options, &list, nullptr, nullptr, nullptr, nullptr, &dialog)
                         : NavCreatePutFileDialog(&options, code, code, nullptr, nullptr, &dialog);
    EXPECT_EQ(made, noErr);
    EXPECT_EQ(NavDialogRun(dialog), noErr);
    NavReplyRecord reply;
    // The reply is a record of its own: it is read after the dialog has been disposed of, and
    // released separately below, also after a cancel.
    OSStatus result = NavDialogGetReply(dialog, &reply);
    NavDialogDispose(dialog);
    // A cancel may show up as an error or as an invalid record; either way spec is left unwritten
    // and the result is false.
    bool chosen = result == noErr && reply.validRecord;
    if (chosen) {
        AEKeyword keyword;
        DescType type;
        Size size = 0;
        chosen = AEGetNthPtr(&reply.selection, 1, typeFSS, &keyword, &type, spec, sizeof *spec, &size) == noErr;
        EXPECT_EQ(size, Size(sizeof *spec));
    }
    NavDisposeReply(&reply);
    return chosen;
}

} // namespace

TEST(FileDialogs, OpenOffersMixFilesAndHandsBackTheChosenOne)
{
    QTemporaryDir folder;
    std::ofstream(folder.filePath("live.mix").toStdString()) << "mix!";
    QStringList filters;
    answerFileDialog(folder.path(), "live.mix", &filters);
    FSSpec spec{};
    ASSERT_TRUE(chooseFile(true, 'orvM', &spec));
    EXPECT_EQ(filters, QStringList{"Mix files (*.mix)"});
    // The name in an FSSpec is a Pascal string: its length in the first byte, the characters after
    // it.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(spec.name + 1), spec.name[0]), "live.mix");
    SInt16 ref = 0;
    ASSERT_EQ(FSpOpenDF(&spec, fsRdPerm, &ref), noErr);
    char bytes[4];
    SInt32 count = 4;
    EXPECT_EQ(FSRead(ref, &count, bytes), noErr);
    EXPECT_EQ(std::string(bytes, 4), "mix!");
    FSClose(ref);

    // An empty name cancels. The filter list is filled before that, so it can be checked here too,
    // and it follows the type code asked for.
    answerFileDialog(folder.path(), "", &filters);
    EXPECT_FALSE(chooseFile(true, 'orvP', &spec)) << "cancelled";
    EXPECT_EQ(filters, QStringList{"Preset bundles (*.mixpresets)"});
}

TEST(FileDialogs, SaveNamesANewFileWithTheTypesExtension)
{
    QTemporaryDir folder;
    QStringList filters;
    answerFileDialog(folder.path(), "evening", &filters);
    FSSpec spec{};
    ASSERT_TRUE(chooseFile(false, 'orvM', &spec));
    // "evening" was typed without an extension; .mix comes from the type code.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(spec.name + 1), spec.name[0]), "evening.mix");
    EXPECT_EQ(tw::directoryPath(spec.parID), folder.path().toStdString());
    SInt16 ref = 0;
    EXPECT_EQ(FSpOpenDF(&spec, fsRdPerm, &ref), fnfErr) << "saving under a new name creates nothing yet";
    // The FSSpec can name a file that does not exist yet. Creating it is the caller's step, after
    // which the same record opens it.
    ASSERT_EQ(FSpCreate(&spec, 'orvM', 'orvM', smSystemScript), noErr);
    EXPECT_EQ(FSpOpenDF(&spec, fsWrPerm, &ref), noErr);
    FSClose(ref);
}

TEST(ModalLoop, ASignalEndsTheDialogAndThenTheApplicationLoop)
{
    WindowRef dialog = loadFixtureWindow("Dialog");
    bool dialogEnded = false;
    // Two levels of loop: this shot runs in the application loop and starts the modal one, and the
    // inner shot raises the signal inside that.
    QTimer::singleShot(0, [&] {
        ShowWindow(dialog);
        QTimer::singleShot(0, [] { raise(SIGTERM); });
        RunAppModalLoopForWindow(dialog);
        dialogEnded = true;
    });
    // Returning from here shows that the one signal ended both loops, the inner first. Nothing
    // else in the test stops the application loop.
    RunApplicationEventLoop();
    EXPECT_TRUE(dialogEnded);
    DisposeWindow(dialog);
    drainQtEvents();
}
