// The matrix window: its document, cell texts and pictures, clicks and
// Control-drags on cells, label highlights, scrolled drawing, closing.
#include "ControlsFixture.h"

#include "mixer/core/FaderLaw.h"
#include "mixer/core/MixerMatrix.h"

using namespace controlstest;

namespace {

// Exercises the matrix window by calling its mouse, paint and menu methods directly, then checks
// both the gains, in gainMatrix and on the simulated card, and the pixels in the window's port.
// Cells are 32 by 12 pixels with a border of labels on all four sides, which is why the geometry
// helpers add 1 to a strip's matrixIndex. A test calls open() first, then usually showMatrix(),
// which makes the window large enough to need no scrolling. The constants are the picture numbers
// that drawn cells are compared with.
constexpr int kGrid = 27, kValueCell = 29, kUnityCell = 30, kGridChannelGroup = 32, kGridOutputGroup = 33,
              kGridBothGroups = 34, kMutedCell = 37, kInvertedCell = 41;

} // namespace

class Matrix : public ControlsFixture {
protected:
    MixerMatrix& matrix() { return *mixer->matrix; }
    void showMatrix()
    {
        // Position and size must be set before ShowMatrix, which reads them. 2000 by 2000 exceeds
        // the largest document tested here, 896 by 648.
        matrix().left = 40;
        matrix().top = 60;
        matrix().clientWidth = 2000;
        matrix().clientHeight = 2000;
        matrix().ShowMatrix();
        // Lets pending window events run before a test reads pixels or sends clicks.
        drainQtEvents();
    }
    uint32_t matrixPixel(int x, int y)
    {
        const BitMap* bits = GetPortBitMapForCopyBits(GetWindowPort(matrix().window));
        // The port holds only the visible part, so the scroll offset comes off: with hPos 64,
        // document x 97 is port x 33. The point must lie in view.
        return mixertest::pixelOf(bits, x - matrix().hPos, y - matrix().vPos);
    }
    // The cell's corner pixels, which no text reaches, are the picture's.
    bool cellShows(int output, int channel, int picture)
    {
        // Index 0 lies one cell in, past the labels: output 2 at index 2 starts at x 96, channel 7
        // at index 7 starts at y 96.
        const int x = 32 * (strip(52 + output).matrixIndex + 1), y = 12 * (strip(channel).matrixIndex + 1);
        for (auto [dx, dy] : {std::pair{0, 0}, {31, 0}, {0, 11}, {31, 11}, {1, 1}})
            if (matrixPixel(x + dx, y + dy) != mixertest::picturePixel(picture, dx, dy))
                return false;
        return true;
    }
    // Every pixel of a label cell at document (x, y) that is the picture's.
    bool labelOn(int x, int y, int picture)
    {
        // Samples the four corners only, which leaves out the middle where the name is drawn.
        for (auto [dx, dy] : {std::pair{0, 0}, {31, 0}, {0, 11}, {31, 11}})
            if (matrixPixel(x + dx, y + dy) != mixertest::picturePixel(picture, dx, dy))
                return false;
        return true;
    }
    QImage cellImage(int column, int row)
    {
        const BitMap* bits = GetPortBitMapForCopyBits(GetWindowPort(matrix().window));
        // This image only wraps the port's memory. The copy returned below owns its pixels, so it
        // keeps the old drawing when the cell is drawn again.
        const QImage port(reinterpret_cast<const uchar*>(bits->baseAddr), bits->bounds.right - bits->bounds.left,
                          bits->bounds.bottom - bits->bounds.top, bits->rowBytes, QImage::Format_RGB32);
        return port.copy(32 * column - matrix().hPos, 12 * row - matrix().vPos, 32, 12);
    }
    // Document centre of a cell.
    int cellX(int output) { return 32 * (strip(52 + output).matrixIndex + 1) + 16; }
    int cellY(int channel) { return 12 * (strip(channel).matrixIndex + 1) + 6; }
    // Changes the stored position alone and sends nothing; a later click on a cell picks it up.
    void setOutputFader(int output, int position) { strip(52 + output).pos[0] = static_cast<int16_t>(position); }
};

TEST_F(Matrix, TheDocumentHasACellPerShownOutputAndChannel)
{
    const struct {
        int type;
        const char* extra;
        // Two label cells add to each direction: 26 outputs and 52 channels give 32 * 28 = 896 by
        // 12 * 54 = 648.
        int width, height;
    } cases[] = {
        {3, R"(,"rate":192000)", 320, 216}, // 4830 at quad speed: 8 outputs, 16 channel strips
        {2, "", 896, 648},
        {4, "", 256, 228},
        {1, "", 704, 456},
    };
    for (const auto& c : cases) {
        // Closes the previous case's window; in the first round it runs before anything has been
        // opened.
        TearDown();
        open(c.type, c.extra);
        showMatrix();
        EXPECT_EQ(matrix().docWidth, c.width) << c.type;
        EXPECT_EQ(matrix().docHeight, c.height) << c.type;
        EXPECT_EQ(matrix().hidden, 0);
    }
}

TEST_F(Matrix, OnlyCellsTakeClicks)
{
    open(2);
    showMatrix();
    int output = -1, channel = -1;
    const int w = matrix().docWidth, h = matrix().docHeight;
    // The four corners, a point in each label border, and the first pixels beyond the right and
    // bottom edges.
    for (auto [x, y] : {std::pair{5, 5}, {w - 5, 5}, {5, h - 5}, {w - 5, h - 5}, {40, 5}, {5, 40}, {40, h - 5},
                        {w - 5, 40}, {w, 40}, {40, h}}) {
        EXPECT_EQ(matrix().XyToIndex(x, y, &output, &channel), 0) << x << "," << y;
        matrix().MouseDown(x, y);
    }
    EXPECT_EQ(writes(), json::array()) << "labels and corners write nothing";
    EXPECT_EQ(matrix().XyToIndex(32, 12, &output, &channel), 1);
    EXPECT_EQ(output, 0);
    EXPECT_EQ(channel, 0);
    // The last pixel of the last cell: 863 / 32 is column 26, output 25, and 635 / 12 is row 52,
    // channel 51.
    EXPECT_EQ(matrix().XyToIndex(w - 33, h - 13, &output, &channel), 1);
    EXPECT_EQ(output, 25);
    EXPECT_EQ(channel, 51);
}

TEST_F(Matrix, AClickSwitchesACrossPointOnAndOff)
{
    const struct {
        int outputFader;
        int gain;
        int picture;
    } cases[] = {{1096, 32768, kUnityCell}, {856, 16384, kValueCell}};
    for (const auto& c : cases) {
        TearDown();
        open(2);
        showMatrix();
        setOutputFader(3, c.outputFader);
        matrix().MouseDown(cellX(3), cellY(30));
        EXPECT_EQ(mixer->hardware.gainMatrix[3 * 52 + 30], c.gain);
        EXPECT_EQ(cardGain(3 * 52 + 30), c.gain);
        const json log = writes();
        ASSERT_EQ(log.size(), 1u) << log.dump() << ": one cross-point";
        EXPECT_EQ(log[0]["kind"], "register");
        EXPECT_TRUE(cellShows(3, 30, c.picture));
        EXPECT_EQ(mixer->modified, 1);
        // The same click again must switch off, whatever gain the first one set.
        matrix().MouseDown(cellX(3), cellY(30));
        EXPECT_EQ(cardGain(3 * 52 + 30), 0);
        EXPECT_TRUE(cellShows(3, 30, kGrid)) << "off again: the grid";
    }
}

TEST_F(Matrix, EmptyCellsMarkWhereInterfaceGroupsBegin)
{
    open(2); // groups begin at row positions 0, 8, 16, 24
    showMatrix();
    // Positions count anew for the second 26 channels, so 26 + 16 starts a group and 26 + 17
    // doesn't. A cell where both a row group and a column group begin has a picture of its own.
    const struct {
        int output, channel, picture;
    } cases[] = {{1, 1, kGrid}, {1, 8, kGridChannelGroup}, {8, 1, kGridOutputGroup}, {16, 24, kGridBothGroups},
                 {24, 26 + 16, kGridBothGroups}, {24, 26 + 17, kGridOutputGroup}};
    for (const auto& c : cases)
        EXPECT_TRUE(cellShows(c.output, c.channel, c.picture)) << c.output << " " << c.channel;
}

TEST_F(Matrix, CellsReadTheirGainInDecibels)
{
    open(2);
    showMatrix();
    const int column = strip(52 + 5).matrixIndex + 1, row = strip(2).matrixIndex + 1;
    // In a word the top bit means inverted phase and the rest is the gain, with 32768 as 0 dB:
    // 16384 is half, -6.0 dB, and 131071 is nearly four times, 12.0 dB. A mute that acts takes
    // precedence over the value and unity pictures.
    const struct {
        uint32_t word;
        bool muted;
        const char* text;
        int picture;
    } cases[] = {
        {16384, false, "-6.0", kValueCell},       {32768, false, "0.0", kUnityCell},
        {65536, false, "6.0", kValueCell},        {131071, false, "12.0", kValueCell},
        {0x80008000u, false, "0.0", kInvertedCell}, {0x80004000u, false, "-6.0", kInvertedCell},
        {16384, true, "-6.0", kMutedCell},        {32768, true, "0.0", kMutedCell},
    };
    for (const auto& c : cases) {
        mixer->hardware.gainMatrix[5 * 52 + 2] = static_cast<int32_t>(c.word);
        strip(2).muteState = c.muted ? 1 : 0;
        matrix().DrawValue(2, 5);
        const QImage drawn = cellImage(column, row);
        EXPECT_TRUE(cellShows(5, 2, c.picture)) << std::hex << c.word;
        // Draws the expected text over the same cell and compares whole images, which checks the
        // text without reading it. The first image has to be taken before this.
        matrix().DrawMatrix(column, row, c.text, 0xFF40, c.picture);
        EXPECT_EQ(drawn, cellImage(column, row)) << std::hex << c.word << " reads " << c.text;
    }
    // Only state 1 is drawn as muted; 2 keeps the ordinary picture for the gain.
    strip(2).muteState = 2;
    mixer->hardware.gainMatrix[5 * 52 + 2] = 16384;
    matrix().DrawValue(2, 5);
    EXPECT_TRUE(cellShows(5, 2, kValueCell)) << "a mute that does not act";
}

TEST_F(Matrix, ControlDragMovesTheGainOfThePressedCell)
{
    open(2);
    showMatrix();
    setOutputFader(0, 856);
    mixer->hardware.gainMatrix[0 * 52 + 4] = 16384; // 1.0 at this output fader
    heldKeys = kControlKey;
    const int x = cellX(0), y = cellY(4);
    matrix().MouseDown(x, y);
    EXPECT_EQ(matrix().dragging, 1);
    EXPECT_EQ(writes(), json::array()) << "the press alone changes nothing";
    // Control matters only at the press: from then on the dragging flag keeps the moves changing
    // the gain.
    heldKeys = 0;
    matrix().MouseMove(short(x + 200), short(y - 3)); // anywhere: the pressed cell stays the subject
    const int raised = mixer->hardware.gainMatrix[4];
    EXPECT_GT(raised, 16384);
    // Three pixels up add 24 of the fader's 1096 steps, 8 per pixel, on the logarithmic scale. The
    // result is scaled by 16384, the output fader's share.
    EXPECT_EQ(raised, int(Log2Lin(Lin2Log(1.0) + 24 / 1096.0) * 16384));
    // Below the starting point, so the gain must drop under its original value.
    matrix().MouseMove(short(x), short(y + 5));
    EXPECT_LT(mixer->hardware.gainMatrix[4], 16384);
    EXPECT_EQ(cardGain(4), mixer->hardware.gainMatrix[4]);
    matrix().MouseUp();
    EXPECT_EQ(matrix().dragging, 0);
    const int held = mixer->hardware.gainMatrix[4];
    matrix().MouseMove(short(x), short(y - 50));
    EXPECT_EQ(mixer->hardware.gainMatrix[4], held) << "after the release a move only highlights";
}

TEST_F(Matrix, LabelsUnderTheMouseAreHighlighted)
{
    open(2);
    showMatrix();
    const int bottom = matrix().docHeight - 12, right = matrix().docWidth - 32;
    // One move lights four labels: the output's at the top and bottom, the channel's at the left
    // and right.
    matrix().MouseMove(short(cellX(2)), short(cellY(7)));
    EXPECT_EQ(matrix().highlightOutput, 2);
    EXPECT_EQ(matrix().highlightChannel, 7);
    EXPECT_TRUE(labelOn(32 * 3, 0, kHighlightPicture));
    EXPECT_TRUE(labelOn(32 * 3, bottom, kHighlightPicture));
    EXPECT_TRUE(labelOn(0, 12 * 8, kHighlightPicture));
    EXPECT_TRUE(labelOn(right, 12 * 8, kHighlightPicture));

    // One column further in the same row, so only the output labels may change.
    matrix().MouseMove(short(cellX(3)), short(cellY(7)));
    EXPECT_TRUE(labelOn(32 * 3, 0, kLabelPicture)) << "the old output is plain again";
    EXPECT_TRUE(labelOn(32 * 4, 0, kHighlightPicture));
    EXPECT_TRUE(labelOn(0, 12 * 8, kHighlightPicture)) << "same row: the channel stays";

    matrix().MouseLeave();
    EXPECT_EQ(matrix().highlightOutput, -1);
    EXPECT_EQ(matrix().highlightChannel, -1);
    EXPECT_TRUE(labelOn(32 * 4, 0, kLabelPicture));
    EXPECT_TRUE(labelOn(0, 12 * 8, kLabelPicture));
}

TEST_F(Matrix, ScrolledCellsStayUnderTheLabels)
{
    open(2);
    showMatrix();
    mixer->hardware.gainMatrix[0 * 52 + 3] = 32768;
    mixer->hardware.gainMatrix[2 * 52 + 3] = 32768;
    // Scrolls by two columns. Output 1's cell, at document x 64, now falls under the label column,
    // and output 2's, at 96, is the first one visible beside it.
    matrix().hPos = 64;
    matrix().Paint();
    // In the window, x 0 to 31 is the label column, whatever the scroll.
    EXPECT_TRUE(labelOn(64, 12 * 4, kLabelPicture)) << "the channel's name at the left edge";
    EXPECT_TRUE(labelOn(64, 0, kLabelPicture)) << "the corner";
    EXPECT_TRUE(cellShows(2, 3, kUnityCell)) << "the third column is drawn";
    // Document x 97 is window x 33, one pixel inside output 2's cell and just clear of the labels.
    EXPECT_EQ(matrixPixel(64 + 33, 12 * 4 + 1), mixertest::picturePixel(kUnityCell, 1, 1));
}

TEST_F(Matrix, ShownTheFirstTimeItKeepsItsStoredSizeInWholeCells)
{
    open(2);
    // Set directly because showMatrix() would overwrite the size. It is cut down to whole cells:
    // 300 to 9 * 32 = 288, 200 to 16 * 12 = 192.
    matrix().clientWidth = 300;
    matrix().clientHeight = 200;
    matrix().ShowMatrix();
    drainQtEvents();
    EXPECT_EQ(matrix().clientWidth, 288);
    EXPECT_EQ(matrix().clientHeight, 192);
    // The window's content is 15 pixels larger each way than the area for cells.
    EXPECT_EQ(tw::contentOf(tw::widgetOf(matrix().window))->size(), QSize(288 + 15, 192 + 15));
}

TEST_F(Matrix, MatxAndTheCloseBoxShowAndHideItOtherCommandsGoToTheMixer)
{
    open(2);
    showMatrix();
    mixer->MenuBar('matx');
    EXPECT_EQ(matrix().hidden, 1);
    EXPECT_FALSE(IsWindowVisible(matrix().window));
    mixer->MenuBar('matx');
    EXPECT_EQ(matrix().hidden, 0);
    // Sent to the matrix, 'quit' hides the matrix itself and isn't passed on to the mixer.
    matrix().MenuBar('quit'); // its close box
    EXPECT_EQ(matrix().hidden, 1);
    // Forwarding works even while the matrix is hidden.
    matrix().MenuBar('inpu'); // every other command goes to the mixer window
    EXPECT_EQ(mixer->showInputs, 0);
}
