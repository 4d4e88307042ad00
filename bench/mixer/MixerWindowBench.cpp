// A mixer window's 30 ms tick with 80 strips metering, and a fader drag event
// down to the card's register write, on the simulated driver in-process.
#include "bench/mixer/MixerBenchSupport.h"
#include "carbon/WindowRef.h"
#include "mixer/core/FaderLaw.h"
#include "mixer/core/LevelMeter.h"
#include "mixer/core/MixerWindow.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QMouseEvent>
#include <QWidget>
#include <QWindow>

#include <string>

namespace {

using tw::bench::Desk;

const char* const kLumaport = R"([{"type":0,"name":"Desk"}])";

// Output r takes channel r at 0 dB, so the outputs move too; the signals go
// to one of two levels, neither of which reaches an over.
void routeAll(Desk& desk)
{
    for (int row = 0; row < 28; ++row)
        desk.mixer->WriteVolume(row * 52 + row, kUnityGain, 0);
}
void setLevels(Desk& desk, bool loud)
{
    std::vector<std::string> set = {"set", "0"};
    for (int k = 0; k < 26; ++k) {
        set.push_back("signal.in" + std::to_string(k) + (loud ? "=sine:-10" : "=sine:-30"));
        set.push_back("signal.play" + std::to_string(k) + (loud ? "=noise:-20" : "=noise:-40"));
    }
    desk.driver.ctl(set);
}

// One tick of a Lumaport window (26 + 26 + 28 strips shown, every one with
// a signal): the meter read through the driver and the drawing. The meter
// range switches between 60 and 40 dB at every tick, so every bar and
// marker moves without the simulated card working out a new block.
void BM_MeterTick(benchmark::State& state)
{
    Desk desk(kLumaport);
    routeAll(desk);
    setLevels(desk, true);
    for (auto _ : state) {
        desk.mixer->options ^= kMeterRange40;
        TimerAction(nullptr, desk.mixer.get());
    }
}
BENCHMARK(BM_MeterTick)->Unit(benchmark::kMicrosecond);

// The mixer's own share of that tick: the 80 strips' meters fed from the
// block the tick last read, drawn, with no driver call.
void BM_MeterDrawing(benchmark::State& state)
{
    Desk desk(kLumaport);
    routeAll(desk);
    setLevels(desk, true);
    MixerWindow& m = *desk.mixer;
    m.hardware.ReadLevelMeter(true, true, true, &m.levels);
    const auto rms = [](const uint32_t* words) {
        return static_cast<long long>(uint64_t(meterWord(words[0])) << 32 | meterWord(words[1]));
    };
    GCONTEXT saved = m.GetContext();
    for (auto _ : state) {
        m.options ^= kMeterRange40;
        for (int k = 0; k < 26; ++k) {
            m.sliders[k].level_meter(int(meterWord(m.levels.inputPeak[k])), rms(&m.levels.inputRms[2 * k]));
            m.sliders[26 + k].level_meter(int(meterWord(m.levels.playbackPeak[k])), rms(&m.levels.playbackRms[2 * k]));
        }
        for (int k = 0; k < 28; ++k)
            m.sliders[52 + k].level_meter(int(meterWord(m.levels.outputPeak[k])), 0);
    }
    m.ReleaseContext(saved);
}
BENCHMARK(BM_MeterDrawing)->Unit(benchmark::kMicrosecond);

// Signals that change at every tick: the simulated card's DSP model then
// works out each block inside the timed part (a card measures them itself).
void BM_MeterTickWithModel(benchmark::State& state)
{
    Desk desk(kLumaport);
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
    Desk desk(kLumaport);
    setLevels(desk, true);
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
