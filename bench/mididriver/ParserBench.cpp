// The card's MIDI byte parser side by side with libasound's encoder on one
// stream: running status, real-time bytes inside system exclusive, long
// system exclusive. The parser takes the stream in records of 128 bytes, as
// the input queue brings it; libasound byte by byte and in the same blocks.
// Compare the bytes_per_second figures of one run.
#include "mididriver/TidewellDSPMIDIPort.h"

#include <alsa/asoundlib.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

constexpr size_t kBlock = 128; // the most bytes one queue record carries

std::vector<uint8_t> makeStream()
{
    std::vector<uint8_t> stream;
    for (int round = 0; round < 64; ++round) {
        stream.push_back(0x90 | (round & 0x0F));
        for (int note = 0; note < 32; ++note)
            stream.insert(stream.end(), {uint8_t(0x30 + note), uint8_t(note & 1 ? 0 : 0x64)});
        stream.insert(stream.end(), {0xB0, 0x07, 0x64, 0x0A, 0x40, 0xC3, 0x05, 0x06, 0xE0, 0x00, 0x40});
        stream.push_back(0xF0);
        for (int i = 0; i < 600; ++i) {
            stream.push_back(uint8_t(i & 0x7F));
            if (i % 97 == 0)
                stream.push_back(0xF8);
        }
        stream.push_back(0xF7);
        stream.insert(stream.end(), {0xFE, 0xF2, 0x10, 0x20, 0xF8});
    }
    return stream;
}

const std::vector<uint8_t>& stream()
{
    static const std::vector<uint8_t> bytes = makeStream();
    return bytes;
}

void BM_TidewellDSPMIDIPort(benchmark::State& state)
{
    const auto& bytes = stream();
    auto port = std::make_unique<TidewellDSPMIDIPort>();
    for (auto _ : state) {
        for (size_t at = 0; at < bytes.size(); at += kBlock) {
            port->InitList();
            const size_t end = std::min(bytes.size(), at + kBlock);
            port->midBytesRec(bytes.data() + at, uint32_t(end - at));
            port->SendList();
        }
        benchmark::DoNotOptimize(port->messageLength);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}
BENCHMARK(BM_TidewellDSPMIDIPort);

void BM_snd_midi_event_encode_byte(benchmark::State& state)
{
    const auto& bytes = stream();
    snd_midi_event_t* coder = nullptr;
    if (snd_midi_event_new(1024, &coder) < 0) {
        state.SkipWithError("snd_midi_event_new failed");
        return;
    }
    snd_seq_event_t event;
    for (auto _ : state) {
        int complete = 0;
        for (uint8_t b : bytes)
            complete += snd_midi_event_encode_byte(coder, b, &event);
        benchmark::DoNotOptimize(complete);
    }
    snd_midi_event_free(coder);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}
BENCHMARK(BM_snd_midi_event_encode_byte);

void BM_snd_midi_event_encode(benchmark::State& state)
{
    const auto& bytes = stream();
    snd_midi_event_t* coder = nullptr;
    if (snd_midi_event_new(1024, &coder) < 0) {
        state.SkipWithError("snd_midi_event_new failed");
        return;
    }
    snd_seq_event_t event;
    for (auto _ : state) {
        long events = 0;
        for (size_t at = 0; at < bytes.size(); at += kBlock) {
            const unsigned char* data = bytes.data() + at;
            long left = long(std::min(kBlock, bytes.size() - at));
            // Each call stops at the end of an event.
            while (left > 0) {
                const long used = snd_midi_event_encode(coder, data, left, &event);
                if (used <= 0)
                    break;
                data += used;
                left -= used;
                events += event.type != SND_SEQ_EVENT_NONE;
            }
        }
        benchmark::DoNotOptimize(events);
    }
    snd_midi_event_free(coder);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}
BENCHMARK(BM_snd_midi_event_encode);

} // namespace

BENCHMARK_MAIN();
