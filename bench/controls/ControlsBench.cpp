// Mouse gestures that write to the card, from the window layer's event to the
// card's last write: a Control-drag of a matrix cell and a fader drag that ten
// selected strips follow. And full repaints of a 4810's mixer and matrix
// windows. On the simulated driver in-process.
#include "bench/mixer/MixerBenchSupport.h"
#include "carbon/WindowRef.h"
#include "mixer/core/FaderLaw.h"
#include "mixer/core/KeyState.h"
#include "mixer/core/MixerMatrix.h"

#include <benchmark/benchmark.h>

#include <QMouseEvent>
#include <QWidget>
#include <QWindow>

namespace {

using tw::bench::Desk;

const char* const k4810 = R"([{"type":2,"name":"Desk"}])";

int gHeldKeys = 0;
int heldKeys(int mask) { return gHeldKeys & mask; }

// A mouse event at a document position of the window (nothing scrolled).
void send(CWindow& window, QEvent::Type type, int x, int y)
{
    QWidget* top = tw::widgetOf(window.window);
    QWidget* content = tw::contentOf(top);
    const QPoint at(x, y);
    QMouseEvent event(type, QPointF(content->mapTo(top, at)), QPointF(content->mapToGlobal(at)),
                      type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(top->windowHandle(), &event);
}

// The card's register writes since the last call.
int registerWrites(Desk& desk)
{
    int writes = 0;
    for (const auto& entry : desk.driver.ctl({"log", "--clear"}))
        writes += entry["kind"] == "register";
    return writes;
}

void showMatrix(MixerMatrix& matrix)
{
    matrix.clientWidth = 2000;
    matrix.clientHeight = 2000;
    matrix.ShowMatrix();
    QCoreApplication::processEvents();
}

// Control-press on the cell of input 5 and output 3, then drags up and down
// by 4 pixels: each event moves that cross-point's gain and writes it.
void BM_MatrixControlDrag(benchmark::State& state)
{
    Desk desk(k4810);
    MixerMatrix& matrix = *desk.mixer->matrix;
    showMatrix(matrix);
    desk.mixer->hardware.gainMatrix[3 * 52 + 5] = 16384;
    const int x = 32 * 4 + 16, y = 12 * 6 + 6;
    SetKeyStateReader(heldKeys);
    gHeldKeys = kControlKey;
    send(matrix, QEvent::MouseButtonPress, x, y);
    gHeldKeys = 0;
    registerWrites(desk);
    int dy = 4;
    for (auto _ : state) {
        dy = -dy;
        send(matrix, QEvent::MouseMove, x, y + dy);
    }
    state.counters["writes/event"] = double(registerWrites(desk)) / double(state.iterations());
    send(matrix, QEvent::MouseButtonRelease, x, y);
    SetKeyStateReader(nullptr);
}
BENCHMARK(BM_MatrixControlDrag)->Unit(benchmark::kMicrosecond);

// A drag of input 1's fader while ten other selected inputs follow it, each
// by its gain ratio: eleven strips' cross-points of bus 0 per event.
void BM_FaderDragWithTenFollowing(benchmark::State& state)
{
    Desk desk(k4810);
    MixerWindow& m = *desk.mixer;
    for (int s = 52; s < 80; ++s)
        m.sliders[s].pos[0] = 856;
    for (int n = 0; n <= 20; n += 2) {
        slider& s = m.sliders[n];
        s.pan[0] = 112;
        s.pos[0] = static_cast<int16_t>(400 + 20 * n);
        s.posNorm[0] = s.pos[0] / 1096.0;
        s.flags |= kSelectedFlag;
        s.gain[0] = Log2Lin(s.posNorm[0]);
    }
    slider& lead = m.sliders[0];
    const int knob = lead.y + lead.trackY + 137 - lead.pos[0] / 8;
    send(m, QEvent::MouseButtonPress, lead.x + 8, knob + 6);
    registerWrites(desk);
    int y = knob + 6;
    for (auto _ : state) {
        y = y == knob + 6 ? knob - 30 : knob + 6;
        send(m, QEvent::MouseMove, lead.x + 8, y);
    }
    state.counters["writes/event"] = double(registerWrites(desk)) / double(state.iterations());
    send(m, QEvent::MouseButtonRelease, lead.x + 8, y);
}
BENCHMARK(BM_FaderDragWithTenFollowing)->Unit(benchmark::kMicrosecond);

// A full repaint of a 4810's mixer window: 80 strips and the panel.
void BM_MixerWindowPaint(benchmark::State& state)
{
    Desk desk(k4810);
    GCONTEXT saved = desk.mixer->GetContext();
    for (auto _ : state)
        desk.mixer->Paint();
    desk.mixer->ReleaseContext(saved);
}
BENCHMARK(BM_MixerWindowPaint)->Unit(benchmark::kMicrosecond);

// A full repaint of its matrix window: 26 outputs by 52 channels, the labels.
void BM_MatrixWindowPaint(benchmark::State& state)
{
    Desk desk(k4810);
    MixerMatrix& matrix = *desk.mixer->matrix;
    showMatrix(matrix);
    GCONTEXT saved = matrix.GetContext();
    for (auto _ : state)
        matrix.Paint();
    matrix.ReleaseContext(saved);
}
BENCHMARK(BM_MatrixWindowPaint)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
