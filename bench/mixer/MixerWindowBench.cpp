// A mixer window's 30 ms tick with 80 strips metering, and a fader drag event
// down to the card's register write, on the simulated driver in-process.
#include "bench/mixer/MixerBenchSupport.h"
#include "carbon/WindowRef.h"
#include "kdriver/testing/ScopedDriver.h"
#include "mixer/core/MixerWindow.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QMouseEvent>
#include <QWidget>
#include <QWindow>

#include <memory>
#include <string>

namespace {

// A shown window of one card, the whole document in view.
struct Desk {
    explicit Desk(const std::string& cards) : driver(cards)
    {
        tw::bench::openMixerResources();
        mixer = std::make_unique<MixerWindow>(0);
        SetMonitorDefaults(mixer->monitor);
        mixer->left = 20;
        mixer->top = 40;
        mixer->clientWidth = 2000;
        mixer->clientHeight = 2000;
        mixer->fitWidth = 1;
        mixer->DrawWindow();
        mixer->fitWidth = 0;
        QCoreApplication::processEvents();
    }
    ~Desk() { mixer->SetTimer(false); }
    tw::testing::ScopedDriver driver;
    std::unique_ptr<MixerWindow> mixer;
};

std::string lumaportWithSignals(const char* level)
{
    std::string inputs;
    for (int k = 0; k < 26; ++k)
        inputs += std::string(k ? "," : "") + "\"in" + std::to_string(k) + "\":\"sine:" + level + "\",\"play" +
                   std::to_string(k) + "\":\"noise:" + level + "\"";
    return R"([{"type":0,"name":"Desk","signals":{)" + inputs + "}}]";
}

// Every output takes every input at 0 dB, so the outputs move too; the
// signals go to one of two levels.
void routeAll(Desk& desk)
{
    for (int s = 52; s < 80; ++s)
        desk.mixer->sliders[s].pos[0] = 856;
    for (int s = 0; s < 52; ++s) {
        desk.mixer->sliders[s].pos[0] = 856;
        desk.mixer->sliders[s].set_volume(0, false);
    }
}
void setLevels(Desk& desk, bool loud)
{
    std::vector<std::string> set = {"set", "0"};
    for (int k = 0; k < 26; ++k) {
        set.push_back("signal.in" + std::to_string(k) + (loud ? "=sine:-6" : "=sine:-30"));
        set.push_back("signal.play" + std::to_string(k) + (loud ? "=noise:-6" : "=noise:-30"));
    }
    desk.driver.ctl(set);
}

// One tick of a Lumaport window (26 + 26 + 28 strips shown) whose signals
// change between two levels at every tick, so every bar moves: the meter
// read through the driver and the drawing. The simulated card works its
// new levels out before the timed part (a card measures them itself).
void BM_MeterTick(benchmark::State& state)
{
    Desk desk(lumaportWithSignals("-6"));
    routeAll(desk);
    PEAK_RMS_LEVEL scratch;
    bool loud = false;
    for (auto _ : state) {
        state.PauseTiming();
        loud = !loud;
        setLevels(desk, loud);
        desk.mixer->hardware.ReadLevelMeter(true, true, true, &scratch);
        state.ResumeTiming();
        TimerAction(nullptr, desk.mixer.get());
    }
    state.counters["bar0"] = desk.mixer->sliders[0].barHeight;
}
BENCHMARK(BM_MeterTick)->Unit(benchmark::kMicrosecond);

// The same with the simulated card's DSP model inside the timed part.
void BM_MeterTickWithModel(benchmark::State& state)
{
    Desk desk(lumaportWithSignals("-6"));
    routeAll(desk);
    bool loud = false;
    for (auto _ : state) {
        state.PauseTiming();
        loud = !loud;
        setLevels(desk, loud);
        state.ResumeTiming();
        TimerAction(nullptr, desk.mixer.get());
    }
}
BENCHMARK(BM_MeterTickWithModel)->Unit(benchmark::kMicrosecond);

// The same tick with steady signals: the meter read and what little a
// steady meter draws.
void BM_MeterTickSteadySignal(benchmark::State& state)
{
    Desk desk(lumaportWithSignals("-12"));
    for (auto _ : state)
        TimerAction(nullptr, desk.mixer.get());
}
BENCHMARK(BM_MeterTickSteadySignal)->Unit(benchmark::kMicrosecond);

// A mouse drag event on a 4810's fader through the window layer, to the
// card's register write.
void BM_FaderDragToRegisterWrite(benchmark::State& state)
{
    Desk desk(R"([{"type":2,"name":"Desk"}])");
    MixerWindow& m = *desk.mixer;
    for (int s = 52; s < 80; ++s)
        m.sliders[s].pos[0] = 856;
    slider& s = m.sliders[3];
    s.pan[0] = 112;
    QWidget* top = tw::widgetOf(m.window);
    QWidget* content = tw::contentOf(top);
    auto send = [&](QEvent::Type type, int y) {
        const QPoint at(s.x + 8, y);
        QMouseEvent event(type, QPointF(content->mapTo(top, at)), QPointF(content->mapToGlobal(at)),
                          type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(top->windowHandle(), &event);
    };
    const int knob = s.y + s.trackY + 137 - s.pos[0] / 8;
    send(QEvent::MouseButtonPress, knob + 6);
    desk.driver.ctl({"log", "--clear"});
    int y = knob + 6;
    for (auto _ : state) {
        y = y == knob + 6 ? knob - 40 : knob + 6;
        send(QEvent::MouseMove, y);
    }
    int writes = 0;
    for (const auto& entry : desk.driver.ctl({"log", "--clear"}))
        writes += entry["kind"] == "register";
    state.counters["writes/event"] = double(writes) / double(state.iterations());
}
BENCHMARK(BM_FaderDragToRegisterWrite)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
