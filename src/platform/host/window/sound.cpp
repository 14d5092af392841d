#include "platform/host/window/sound.h"

namespace host::window {

namespace {
constexpr int SAMPLE_RATE = 44100;
constexpr int16_t AMPLITUDE = 5000;  // a speaker beep, not a full-scale square
}  // namespace

std::vector<int16_t> squareWave(int hz, int sampleRate, int count, int16_t amplitude) {
    std::vector<int16_t> samples(count > 0 ? static_cast<size_t>(count) : 0);
    if (hz <= 0 || sampleRate <= 0) return samples;
    for (size_t i = 0; i < samples.size(); ++i) {
        // Position within the period in units of 1/(2 * sampleRate) periods, exact in integers.
        long long half = (static_cast<long long>(i) * hz * 2 / sampleRate) % 2;
        samples[i] = half == 0 ? amplitude : static_cast<int16_t>(-amplitude);
    }
    return samples;
}

TonePlayer::TonePlayer() {
    // The device is opened for each run of tones and closed after it: an open device keeps a
    // thread of SDL's awake even while paused.
    audio_ = available_ = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
}

TonePlayer::~TonePlayer() {
    close();
    if (audio_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

bool TonePlayer::open() {
    SDL_AudioSpec want{};
    want.freq = SAMPLE_RATE;
    want.format = AUDIO_S16SYS;
    want.channels = 1;
    want.samples = 1024;
    SDL_AudioSpec have{};
    device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (device_ == 0) return false;
    sampleRate_ = have.freq;
    return true;
}

void TonePlayer::close() {
    if (device_ != 0) SDL_CloseAudioDevice(device_);
    device_ = 0;
    running_ = false;
    drySince_ = 0;
}

void TonePlayer::play(int hz) {
    if (!available_ || hz <= 0) return;
    if (device_ == 0 && !open()) {
        available_ = false;  // no device: the program stays silent
        return;
    }
    const Uint32 bytesPerMs = static_cast<Uint32>(sampleRate_) * sizeof(int16_t) / 1000;
    if (SDL_GetQueuedAudioSize(device_) > bytesPerMs * MAX_QUEUED_MS) return;
    std::vector<int16_t> samples = squareWave(hz, sampleRate_, sampleRate_ * TONE_MS / 1000, AMPLITUDE);
    SDL_QueueAudio(device_, samples.data(), static_cast<Uint32>(samples.size() * sizeof(int16_t)));
    drySince_ = 0;
    if (!running_) {
        SDL_PauseAudioDevice(device_, 0);
        running_ = true;
    }
}

void TonePlayer::settle() {
    if (device_ == 0 || !running_) return;
    // The device's own buffer still sounds for a moment after the queue has run dry.
    const Uint32 now = SDL_GetTicks();
    if (SDL_GetQueuedAudioSize(device_) != 0) {
        drySince_ = 0;
        return;
    }
    if (drySince_ == 0) {
        drySince_ = now == 0 ? 1 : now;
        return;
    }
    if (now - drySince_ < TAIL_MS) return;
    close();
}

void TonePlayer::drain(int maxMs) {
    if (device_ == 0) return;
    for (int waited = 0; waited < maxMs && running_ && SDL_GetQueuedAudioSize(device_) != 0; waited += 10)
        SDL_Delay(10);
}

}  // namespace host::window
