// What the windows draw with: pictures and text in document coordinates,
// the menu bar's check marks and texts, the pop-up menu at the mouse, and
// the modal frame of the dialogs.
#include "WindowTestSupport.h"

#include "carbon/MenuRef.h"
#include "mixer/shell/Dialogs.h"

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QTimer>

#include <cstring>

namespace {

// Steps down by rowBytes, which counts bytes and may include padding, and only then across by
// whole pixels. The mask drops the top byte, so that comparisons see colour alone.
uint32_t pixelOf(const BitMap* bits, int x, int y)
{
    return reinterpret_cast<const uint32_t*>(bits->baseAddr + y * bits->rowBytes)[x] & 0xFFFFFF;
}

} // namespace

class Drawing : public ShownWindow {
protected:
    const BitMap* port() { return GetPortBitMapForCopyBits(GetWindowPort(window->window)); }
    void fill(uint32_t colour)
    {
        // Writes to the pixels directly, so the background does not depend on the drawing calls
        // under test.
        const BitMap* bits = port();
        for (int y = 0; y < bits->bounds.bottom; ++y)
            for (int x = 0; x < bits->bounds.right; ++x)
                reinterpret_cast<uint32_t*>(bits->baseAddr + y * bits->rowBytes)[x] = colour;
    }
    // The box of the pixels that are no longer the background.
    QRect drawn(uint32_t background, QRect within)
    {
        // Starts as a null rectangle, which disappears in the first union, so the box fits the
        // changed pixels tightly. It stays empty if nothing was drawn. The background given must
        // be the colour last passed to fill.
        QRect box;
        for (int y = within.top(); y <= within.bottom(); ++y)
            for (int x = within.left(); x <= within.right(); ++x)
                if (pixelOf(port(), x, y) != background)
                    box |= QRect(x, y, 1, 1);
        return box;
    }
    int widthOf(const char* text)
    {
        GrafPtr saved = nullptr;
        GetPort(&saved);
        SetPortWindowPort(window->window);
        TextFont(font);
        TextSize(9);
        // Both extras are 16.16 fixed-point values: -20480 / 65536 narrows each character by
        // 0.3125 pixel, and -32768 narrows a space by half a pixel. The measured width is
        // comparable with the drawn text only while font, size and spacing match those of
        // DrawText.
        CharExtra(-20480);
        SpaceExtra(-32768);
        Str255 string;
        CopyCStringToPascal(text, string);
        int width = StringWidth(string);
        // Puts the caller's port back, because measuring had to make the window's port current.
        SetPort(saved);
        return width;
    }
};

TEST_F(Drawing, APictureRectangleLandsAtItsDocumentPositionLessTheScroll)
{
    window->hPos = 64;
    window->vPos = 24;
    ASSERT_NE(bitmap[2], nullptr);
    const BitMap* knob = *bitmap[2];
    // With the scroll at 64 and 24, document position 100, 50 lands at 36, 26 in the port.
    window->CopyBitMap(100, 50, 13, 12, 0, 0, 2);
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 13; ++x)
            ASSERT_EQ(pixelOf(port(), 36 + x, 26 + y), pixelOf(knob, x, y)) << x << "," << y;
    // A part of a strip background, taken from inside the picture.
    const BitMap* strip = *bitmap[0];
    window->CopyBitMap(200, 100, 8, 20, 10, 30, 0);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 8; ++x)
            ASSERT_EQ(pixelOf(port(), 136 + x, 76 + y), pixelOf(strip, 10 + x, 30 + y));
    // Neither index names a picture. Nothing is asserted afterwards; the calls have only to return
    // without reading outside the array.
    window->CopyBitMap(0, 0, 10, 10, 0, 0, kPictures);
    window->CopyBitMap(0, 0, 10, 10, 0, 0, -1);
}

TEST_F(Drawing, TextIsCentredInItsBoxOnTheBaselineInItsColour)
{
    fill(0x000000);
    window->hPos = 36;
    const int w = widthOf("-6.0");
    ASSERT_GT(w, 8);
    ASSERT_LT(w, 29) << "a value fits the strip's 29-pixel field";
    window->DrawText("-6.0", 136, 40, 29, 12, 0x00FF40, false);
    QRect box = drawn(0x000000, QRect(90, 30, 50, 30));
    ASSERT_FALSE(box.isEmpty());
    // The box starts at 136 - 36 = 100. A text 17 pixels wide, for example, leaves 12 and starts
    // at 106. The checks below allow a pixel of play at the sides, since glyphs need not fill
    // their advance width exactly.
    const int start = 100 + (29 - w) / 2;
    EXPECT_GE(box.left(), start - 1);
    EXPECT_LE(box.right(), start + w);
    EXPECT_LE(box.bottom(), 40 + 10 - 1) << "the baseline lies 10 pixels below the box's top";
    EXPECT_GE(box.bottom(), 40 + 10 - 2);
    // Smoothed edges mix the text colour with the black background, so the pixel with the most
    // green is taken as the nearest to the pure colour. The shift binds tighter than the mask,
    // which makes each expression the green byte.
    uint32_t brightest = 0;
    for (int y = box.top(); y <= box.bottom(); ++y)
        for (int x = box.left(); x <= box.right(); ++x)
            if ((pixelOf(port(), x, y) >> 8 & 0xFF) > (brightest >> 8 & 0xFF))
                brightest = pixelOf(port(), x, y);
    EXPECT_EQ(brightest >> 16, 0u) << "no red in 0x00FF40";
    EXPECT_GT(brightest >> 8 & 0xFF, 0xC0u);
}

TEST_F(Drawing, ATextWiderThanItsBoxStartsAtTheLeftEdgeAndIsCutOnlyWhenAsked)
{
    const char* name = "Overhead Left Mic";
    ASSERT_GT(widthOf(name), 32);
    fill(0xFFFFFF);
    window->DrawText(name, 10, 10, 32, 12, 0, false);
    QRect whole = drawn(0xFFFFFF, QRect(0, 0, 200, 40));
    // Centring would give a negative offset here and begin left of the box; the start is held at
    // 10 instead.
    EXPECT_LE(whole.left(), 11);
    EXPECT_GT(whole.right(), 10 + 32);
    fill(0xFFFFFF);
    window->DrawText(name, 10, 10, 32, 12, 0, true);
    QRect cut = drawn(0xFFFFFF, QRect(0, 0, 200, 40));
    EXPECT_LE(cut.left(), 11);
    EXPECT_LE(cut.right(), 10 + 32);
    // The right edge must lie between 27 and 42, so cutting away more than half of the box's width
    // would fail too.
    EXPECT_GT(cut.right(), 10 + 16) << "the longest beginning that fits";
}

TEST_F(Drawing, DrawingOutsideAContextKeepsTheCurrentPort)
{
    GWorldPtr other = nullptr;
    Rect bounds = {0, 0, 10, 10};
    ASSERT_EQ(NewGWorld(&other, 0, &bounds, nullptr, nullptr, 0), kQDNoError);
    // Makes a foreign port current, so that a drawing call which switches to the window and does
    // not switch back is noticed.
    SetPort(other);
    window->CopyBitMap(0, 0, 13, 12, 0, 0, 2);
    window->DrawText("x", 0, 0, 10, 12, 0, false);
    GrafPtr current = nullptr;
    GetPort(&current);
    EXPECT_EQ(current, other);
    // The port is still current and has to be let go before it is disposed of.
    SetPort(nullptr);
    DisposeGWorld(other);
}

class MenuServices : public ShownWindow {
protected:
    void SetUp() override
    {
        ShownWindow::SetUp();
        // The items are looked up in the installed menu bar, so it has to be loaded before any
        // test body runs.
        ASSERT_EQ(SetMenuBarFromNib(nibRef, CFSTR("MenuBar")), noErr);
    }
};

TEST_F(MenuServices, TheMenuBarHoldsEveryCommandOfTheMixer)
{
    const UInt32 commands[] = {'inpu', 'play', 'outp', 'subm', 'matx', 'mixe', 'igno', 'link',
                               'emid', 'dmid', 'open', 'svas', 'oppr', 'sapr', 'pref', 'prf2',
                               'abou', 'copy', 'past', 'dele', 'mspr', 'flas', 'quit'};
    for (UInt32 command : commands)
        EXPECT_NE(menuBarItem(command), nullptr) << std::string(reinterpret_cast<const char*>(&command), 4);
}

TEST_F(MenuServices, OnlyTheTenTogglesTakeACheckMark)
{
    const UInt32 toggles[] = {'link', 'emid', 'dmid', 'igno', 'inpu', 'outp', 'matx', 'mixe', 'play', 'subm'};
    for (UInt32 command : toggles) {
        window->CheckMenuItem(int(command), true);
        EXPECT_TRUE(menuBarItem(command)->isChecked());
        window->CheckMenuItem(int(command), false);
        EXPECT_FALSE(menuBarItem(command)->isChecked());
    }
    // Copy exists but is no toggle, so the request must leave it unchecked. The code after it
    // belongs to no item and has only to be ignored.
    window->CheckMenuItem('copy', true);
    EXPECT_FALSE(menuBarItem('copy')->isChecked());
    window->CheckMenuItem('zzzz', true);
}

TEST_F(MenuServices, AnItemGetsItsTextAndIsEnabledOrDisabled)
{
    // A disabled item still takes its new text; the two arguments act independently.
    window->ModifyMenu('past', false, "Paste In 3");
    EXPECT_EQ(menuBarItem('past')->text(), "Paste In 3");
    EXPECT_FALSE(menuBarItem('past')->isEnabled());
    window->ModifyMenu('past', true, "Paste Out 1+2");
    EXPECT_EQ(menuBarItem('past')->text(), "Paste Out 1+2");
    EXPECT_TRUE(menuBarItem('past')->isEnabled());
    window->ModifyMenu('zzzz', true, "nothing");
}

TEST_F(MenuServices, APopUpMenuAtTheMouseReturnsTheChosenItem)
{
    QCursor::setPos(300, 200);
    // The classic Mac menu calls treat a semicolon, a parenthesis and a lone hyphen as formatting,
    // so these names show whether the texts pass through literally.
    const char* texts[] = {"A1 1+2", "Vox (L);Vox (R)", "-", "NONE"};
    bool marked[] = {false, true, false, false};
    QPoint shownAt;
    QStringList items;
    QList<bool> checks;
    // PopupMenu does not return until the menu closes, so the answer is queued beforehand and runs
    // inside the menu's own event loop. The results are copied out for checking afterwards, when
    // the popup may be gone.
    QTimer::singleShot(0, [&] {
        auto popup = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        ASSERT_NE(popup, nullptr);
        shownAt = popup->pos();
        for (QAction* action : popup->actions()) {
            items << action->text();
            checks << action->isChecked();
        }
        // Index 1 is the second entry, and PopupMenu counts from 1, so it returns 2. That leaves 0
        // free to mean dismissed.
        popup->setActiveAction(popup->actions()[1]);
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QCoreApplication::sendEvent(popup, &enter);
    });
    GCONTEXT saved = window->GetContext();
    const int chosen = window->PopupMenu(4, texts, marked, -5, 7);
    window->ReleaseContext(saved);
    EXPECT_EQ(chosen, 2);
    EXPECT_EQ(items, (QStringList{"A1 1+2", "Vox (L);Vox (R)", "-", "NONE"})) << "names are taken as they are";
    EXPECT_EQ(checks, (QList<bool>{false, true, false, false}));
    // The offsets are added to the mouse position: 300 - 5 and 200 + 7.
    EXPECT_EQ(shownAt, QPoint(295, 207));

    QTimer::singleShot(0, [] { QApplication::activePopupWidget()->close(); });
    EXPECT_EQ(window->PopupMenu(4, texts, marked, 0, 0), 0) << "dismissed";
}

class DialogFrame : public ShownWindow {
protected:
    // The three dialogs are built once for the whole suite and held in globals. Tests may hide
    // them but must not dispose of them, because the next test uses the same windows.
    static void SetUpTestSuite()
    {
        openShellResources();
        SetupWindow = nibWindow("LevelSetup");
        PreferencesWindow = nibWindow("Preferences");
        EditWindow = nibWindow("EditWindow");
    }
    static void TearDownTestSuite()
    {
        for (WindowRef* w : {&SetupWindow, &PreferencesWindow, &EditWindow}) {
            DisposeWindow(*w);
            *w = nullptr;
        }
    }
    // Types text into the name field, then the key, while the dialog runs.
    static void answerEdit(const QString& text, int key, QString* shownFirst, bool* wasVisible)
    {
        // Queued before Dialog is called, since that call blocks until the dialog ends. The
        // pointers are copied into the callback and refer to the test's locals, which are still
        // alive because the test is waiting in Dialog.
        QTimer::singleShot(0, [=] {
            auto field = qobject_cast<QLineEdit*>(tw::widgetOf(GetControl(EditWindow, 3000)));
            ASSERT_NE(field, nullptr);
            *shownFirst = field->selectedText();
            *wasVisible = IsWindowVisible(EditWindow);
            field->setText(text);
            QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, key == Qt::Key_Escape ? "\x1b" : "\r");
            // Goes to the top-level window and not straight to the field, so the key passes
            // through the window's handling, where Return and Escape end the dialog.
            QCoreApplication::sendEvent(tw::widgetOf(EditWindow)->windowHandle(), &press);
        });
    }
};

TEST_F(DialogFrame, TheNameEditorTakesTheNameOnReturnAndKeepsItOnEscape)
{
    char name[80] = "Bass DI";
    QString shown;
    bool visible = false;
    answerEdit("Kick In", Qt::Key_Return, &shown, &visible);
    window->Dialog(kEditNameDialog, name);
    EXPECT_STREQ(name, "Kick In");
    EXPECT_EQ(shown, "Bass DI") << "the whole name selected";
    EXPECT_TRUE(visible);
    EXPECT_FALSE(IsWindowVisible(EditWindow));

    // The typed text is thrown away on Escape, and the field opens with the name accepted in the
    // first run, not with a stale one.
    answerEdit("Snare", Qt::Key_Escape, &shown, &visible);
    window->Dialog(kEditNameDialog, name);
    EXPECT_STREQ(name, "Kick In");
    EXPECT_EQ(shown, "Kick In");

    // The keypad's Enter counts as Return, and an empty name is accepted as a valid answer.
    answerEdit("", Qt::Key_Enter, &shown, &visible);
    window->Dialog(kEditNameDialog, name);
    EXPECT_STREQ(name, "");

    answerEdit("x", Qt::Key_Return, &shown, &visible);
    window->Dialog(kEditNameDialog, name);
    EXPECT_STREQ(name, "x") << "the frame's handler is gone after each dialog";
}

TEST_F(DialogFrame, LevelSetupRunsUntilItsCloseBox)
{
    uint32_t options = 0x01F40000;
    bool modal = false;
    // Modality can be observed only while Dialog is running, so it is recorded here before the
    // close request that lets the call return.
    QTimer::singleShot(0, [&modal] {
        modal = QApplication::activeModalWidget() == tw::widgetOf(SetupWindow);
        closeWindow(SetupWindow);
    });
    window->Dialog(kLevelSetupDialog, &options);
    EXPECT_TRUE(modal);
    EXPECT_FALSE(IsWindowVisible(SetupWindow));
    EXPECT_NE(tw::widgetOf(SetupWindow), nullptr) << "hidden, not disposed of";
    // The level dialog works on the caller's options through this pointer and takes no copy, so
    // the address itself is compared.
    EXPECT_EQ(pOptions, &options);
}

TEST_F(DialogFrame, AnIdWithoutADialogShowsNothing)
{
    // An unknown id has to return at once; if it opened a modal loop, nothing here would end it.
    window->Dialog(103, nullptr);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    for (WindowRef dialog : {SetupWindow, PreferencesWindow, EditWindow})
        EXPECT_FALSE(IsWindowVisible(dialog));
}
