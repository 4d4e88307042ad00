/*
 * Exercises windows as QuickDraw ports: drawing calls write into a port's bitmap, and the tests
 * read pixels back from that bitmap or from a grab of the Qt widget. The source picture has pixel
 * values computed from their position, so a copy that lands one pixel off is noticed. Handlers
 * count draws and activations in file-scope variables, which a test resets before the step it
 * measures. Draws and activations are checked after the event loop has been drained, because they
 * may come later than the call that causes them.
 */
#include "DrawnWindow.h"
#include "quickdraw/QuickDraw.h"

#include <QCursor>
#include <QScrollBar>


namespace {

int gDraws = 0;

OSStatus countDraw(EventHandlerCallRef, EventRef, void*)
{
    ++gDraws;
    return noErr;
}

const EventTypeSpec kDrawContent = {kEventClassWindow, kEventWindowDrawContent};

// Red grows by 6 a column, green falls by 8 a row and blue alternates, so neighbours differ. Pixel
// 1, 6 is 46, 152, 255. For 24 x 16 pixels the channels stay within 0 to 255.
QRgb patternPixel(int x, int y) { return qRgb(40 + x * 6, 200 - y * 8, (x + y) % 2 ? 255 : 0); }

// A strip picture of its own: 24 x 16 pixels that tell where they are.
GWorldPtr patternWorld()
{
    GWorldPtr world = nullptr;
    // A Rect lists top, left, bottom, right, so this is 16 high and 24 wide.
    Rect bounds{0, 0, 16, 24};
    EXPECT_EQ(NewGWorld(&world, 0, &bounds, nullptr, nullptr, 0), kQDNoError);
    const BitMap* bits = GetPortBitMapForCopyBits(world);
    // Rows are found through rowBytes because a row may be longer than its 24 pixels. The caller
    // owns the finished world and disposes of it.
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 24; ++x)
            reinterpret_cast<uint32_t*>(bits->baseAddr + y * bits->rowBytes)[x] = patternPixel(x, y);
    return world;
}

QRgb portPixel(WindowRef window, int x, int y)
{
    const BitMap* bits = GetPortBitMapForCopyBits(GetWindowPort(window));
    // Forces the top byte to opaque, since qRgb() gives opaque colours and the port's top byte
    // need not be set.
    return reinterpret_cast<const uint32_t*>(bits->baseAddr + y * bits->rowBytes)[x] | 0xff000000u;
}

} // namespace

class WindowPort : public DrawnWindow {
protected:
    void TearDown() override
    {
        // Done before the base class cleans up, so the current port is no longer one set by a test
        // when its window goes away.
        SetPort(nullptr);
        DrawnWindow::TearDown();
    }
};

TEST_F(WindowPort, DrawContentFollowsShowingAndInvalidation)
{
    WindowRef other = loadFixtureWindow("MainWindow");
    // Reset before the handler is installed, so the count covers this window alone.
    gDraws = 0;
    InstallWindowEventHandler(other, countDraw, 1, &kDrawContent, nullptr, nullptr);
    drainQtEvents();
    EXPECT_EQ(gDraws, 0) << "hidden";
    ShowWindow(other);
    drainQtEvents();
    EXPECT_EQ(gDraws, 1);
    Rect all{0, 0, 100, 100};
    InvalWindowRect(other, &all);
    InvalWindowRect(other, &all);
    EXPECT_EQ(gDraws, 1) << "not before the event loop";
    drainQtEvents();
    EXPECT_EQ(gDraws, 2) << "one draw for both";
    DisposeWindow(other);
}

TEST_F(WindowPort, PortFollowsTheContentSize)
{
    // Fetched once and read again after the resize: the port must update this same BitMap and not
    // put another in its place.
    const BitMap* bits = GetPortBitMapForCopyBits(GetWindowPort(window));
    EXPECT_EQ(bits->bounds.right, 215);
    EXPECT_EQ(bits->bounds.bottom, 165);
    SizeWindow(window, 300, 120, false);
    EXPECT_EQ(bits->bounds.right, 300);
    EXPECT_EQ(bits->bounds.bottom, 120);
}

// A picture copied in document coordinates, less the scroll position, and a
// text over it: what the port holds is what the window shows.
TEST_F(WindowPort, CopyBitsIntoTheWindowPortIsWhatTheWindowShows)
{
    GWorldPtr picture = patternWorld();
    const int hPos = 30, vPos = 6;
    SetPortWindowPort(window);
    Rect clip{0, 0, 150, 200};
    ClipRect(&clip);
    // CopyBits tints with the foreground and background colours; black on white leaves the
    // picture's pixels as they are.
    ForeColor(blackColor);
    BackColor(whiteColor);
    // In the port the strips start at 36 - 30 = 6 and follow every 24 pixels. The ninth starts at
    // 198 and the clip ends at 200, so just its columns 0 and 1 remain.
    for (int strip = 0; strip < 9; ++strip) {
        int x = 36 + strip * 24, y = 20;
        Rect src{0, 0, 16, 24};
        Rect dst{SInt16(y - vPos), SInt16(x - hPos), SInt16(y - vPos + 16), SInt16(x - hPos + 24)};
        CopyBits(GetPortBitMapForCopyBits(picture), GetPortBitMapForCopyBits(GetWindowPort(window)), &src, &dst,
                 srcCopy, nullptr);
    }
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 24; ++x)
            ASSERT_EQ(portPixel(window, 6 + x, 14 + y), patternPixel(x, y)) << x << "," << y;
    // Column 199 is column 1 of the last strip, and row 20 is picture row 6, as the strips start
    // at row 14.
    EXPECT_EQ(portPixel(window, 199, 20), patternPixel(1, 6));
    EXPECT_EQ(portPixel(window, 200, 20), qRgb(255, 255, 255)) << "clipped at the client area";
    EXPECT_EQ(portPixel(window, 5, 20), qRgb(255, 255, 255));

    SInt16 font = 0;
    Str255 name, text;
    CopyCStringToPascal("Geneva", name);
    GetFNum(name, &font);
    TextFont(font);
    TextSize(9);
    RGBColor yellow{0xFF00, 0xFF00, 0};
    RGBForeColor(&yellow);
    CopyCStringToPascal("Out 12", text);
    MoveTo(8, 60);
    DrawString(text);

    // Lets the window repaint from the port before its contents are grabbed.
    drainQtEvents();
    QImage shown = content()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    shown.save(TW_TEST_OUTPUT "/window-port.png");
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 24; ++x)
            ASSERT_EQ(shown.pixel(6 + x, 14 + y), patternPixel(x, y)) << x << "," << y;
    // Counts pixels with equal red and green and a clearly lower blue. Softened edges of the
    // yellow text still count, while the white ground does not, its blue being as high as its red.
    int yellowish = 0;
    for (int y = 50; y < 62; ++y)
        for (int x = 8; x < 40; ++x)
            if (qBlue(shown.pixel(x, y)) + 60 < qRed(shown.pixel(x, y)) && qRed(shown.pixel(x, y)) == qGreen(shown.pixel(x, y)))
                ++yellowish;
    EXPECT_GT(yellowish, 5) << "the text shows";
    DisposeGWorld(picture);
}

TEST_F(WindowPort, ScrollingMovesThePixelsAndNamesWhatItLaidBare)
{
    GWorldPtr picture = patternWorld();
    Rect src{0, 0, 16, 24};
    // Puts the picture at columns 40 to 63. Scrolling by -32 takes it to 8 to 31, so its last
    // pixel 23, 15 ends up at 31, 15.
    Rect dst{0, 40, 16, 64};
    CopyBits(GetPortBitMapForCopyBits(picture), GetPortBitMapForCopyBits(GetWindowPort(window)), &src, &dst, srcCopy,
             nullptr);
    RgnHandle exposed = NewRgn();
    Rect client{0, 0, 150, 200};
    ASSERT_EQ(ScrollWindowRect(window, &client, -32, 0, kScrollWindowNoOptions, exposed), noErr);
    EXPECT_EQ(portPixel(window, 8, 3), patternPixel(0, 3));
    EXPECT_EQ(portPixel(window, 31, 15), patternPixel(23, 15));
    Rect bare{};
    GetRegionBounds(exposed, &bare);
    // Moving 200 columns left by 32 lays bare 168 to 200 over the full height.
    EXPECT_EQ(bare.left, 168);
    EXPECT_EQ(bare.right, 200);
    EXPECT_EQ(bare.top, 0);
    EXPECT_EQ(bare.bottom, 150);
    DisposeRgn(exposed);
    DisposeGWorld(picture);
}

TEST_F(WindowPort, TheMouseInPortCoordinates)
{
    QCursor::setPos(150, 120);
    // Both starting points are asserted first, because the figures below follow from them: 150 -
    // 100 = 50 and 120 - 80 = 40.
    ASSERT_EQ(QCursor::pos(), QPoint(150, 120));
    ASSERT_EQ(tw::viewOf(window)->contentOrigin(), QPoint(100, 80));
    SetPortWindowPort(window);
    Point mouse{};
    GetMouse(&mouse);
    EXPECT_EQ(mouse.h, 50);
    EXPECT_EQ(mouse.v, 40);
    LocalToGlobal(&mouse);
    EXPECT_EQ(mouse.h, 150);
    EXPECT_EQ(mouse.v, 120);
}

TEST_F(WindowPort, ScrollBarsArePlacedInWindowCoordinates)
{
    ControlRef scroll = fixtureControl(window, 100);
    MoveControl(scroll, 0, 120);
    SizeControl(scroll, 180, 15);
    SetControl32BitMaximum(scroll, 400);
    // The view size becomes the bar's page step, while the maximum is passed on unchanged.
    SetControlViewSize(scroll, 180);
    auto bar = widgetAs<QScrollBar>(scroll);
    EXPECT_EQ(bar->geometry(), QRect(0, 120, 180, 15));
    EXPECT_EQ(bar->pageStep(), 180);
    EXPECT_EQ(bar->maximum(), 400);
}

namespace {

std::vector<UInt32> gActivations;

OSStatus recordActivation(EventHandlerCallRef, EventRef event, void*)
{
    gActivations.push_back(GetEventKind(event));
    return eventNotHandledErr;
}

const EventTypeSpec kActivation[] = {{kEventClassWindow, kEventWindowActivated},
                                     {kEventClassWindow, kEventWindowDeactivated}};

} // namespace

TEST_F(WindowPort, SelectingAWindowActivatesItAndDeactivatesTheOther)
{
    WindowRef other = loadFixtureWindow("MainWindow");
    ShowWindow(other);
    // Brings the fixture window to the front and lets that settle before the handler goes on, so
    // the starting activation is not recorded.
    SelectWindow(window);
    drainQtEvents();
    gActivations.clear();
    InstallWindowEventHandler(window, recordActivation, 2, kActivation, nullptr, nullptr);
    SelectWindow(other);
    drainQtEvents();
    SelectWindow(window);
    drainQtEvents();
    // The handler is on this window alone: selecting the other deactivates it and selecting it
    // again activates it. The other window's own events do not appear.
    EXPECT_EQ(gActivations, (std::vector<UInt32>{kEventWindowDeactivated, kEventWindowActivated}));
    DisposeWindow(other);
}
