// What one mixer timer tick draws into a window's port at most: for each of
// the 80 strips a lit meter column, a value field and its text.
#include "quickdraw/QuickDraw.h"

#include <benchmark/benchmark.h>

#include <QGuiApplication>

#include <cstdlib>
#include <cstring>

namespace {

constexpr int kStrips = 80;

GWorldPtr world(SInt16 width, SInt16 height)
{
    GWorldPtr made = nullptr;
    Rect bounds{0, 0, height, width};
    NewGWorld(&made, 0, &bounds, nullptr, nullptr, 0);
    return made;
}

// state.range(0): 1 copies only, 2 texts only, 3 both.
void MeterTick(benchmark::State& state)
{
    // The argument is a bit mask: bit 0 turns on the copies and bit 1 the texts, so 3 sets both.
    const bool copies = state.range(0) & 1, texts = state.range(0) & 2;
    GWorldPtr window = world(1008, 714);
    GWorldPtr meters = world(8, 139);
    GWorldPtr field = world(29, 12);
    SetPort(window);
    // A Pascal string: the first byte holds the length, 6 here. The hex escape ends at G, which is
    // no hex digit.
    Str255 geneva = "\x06Geneva";
    SInt16 font = 0;
    GetFNum(geneva, &font);
    TextFont(font);
    TextSize(9);
    // Spacing is 16.16 fixed point: -20480 / 65536 takes 0.3125 pixel off each character, and
    // -32768 below takes half a pixel off each space.
    CharExtra(-20480);
    SpaceExtra(-32768);
    TextMode(srcOr);
    Str255 value = "\x04-6.0";
    for (auto _ : state) {
        for (int strip = 0; strip < kStrips; ++strip) {
            // Strips lie 28 to a row, 36 pixels apart, which fills the window's width of 1008.
            // Strip 30 is column 2 of row 1, so x = 72 and y = 253.
            SInt16 x = SInt16(strip % 28 * 36), y = SInt16(strip / 28 * 253);
            // The lowest 100 rows of the meter picture, 39 to 139. The target is also 100 by 8, so
            // the copy doesn't scale.
            Rect meterSrc{SInt16(139 - 100), 0, 139, 8};
            Rect meterDst{SInt16(y + 100), SInt16(x + 20), SInt16(y + 200), SInt16(x + 28)};
            Rect fieldSrc{0, 0, 12, 29};
            Rect fieldDst{SInt16(y + 230), SInt16(x + 3), SInt16(y + 242), SInt16(x + 32)};
            if (copies) {
                CopyBits(GetPortBitMapForCopyBits(meters), GetPortBitMapForCopyBits(window), &meterSrc, &meterDst,
                         srcCopy, nullptr);
                CopyBits(GetPortBitMapForCopyBits(field), GetPortBitMapForCopyBits(window), &fieldSrc, &fieldDst,
                         srcCopy, nullptr);
            }
            if (texts) {
                SInt16 width = StringWidth(value);
                // Centres the text in the 29-pixel field: a width of 17 leaves 12, so it starts 6
                // pixels in.
                MoveTo(SInt16(x + 3 + (29 - width) / 2), SInt16(y + 240));
                DrawString(value);
            }
        }
    }
    DisposeGWorld(field);
    DisposeGWorld(meters);
    DisposeGWorld(window);
}
BENCHMARK(MeterTick)->Arg(1)->Arg(2)->Arg(3)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    // Set before the application object, which picks its platform when constructed. The final 0
    // keeps a value already in the environment.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
