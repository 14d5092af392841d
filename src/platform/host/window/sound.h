// The PC speaker through SDL audio: each tone the program starts is a short square wave.
#pragma once
#include <SDL.h>

#include <cstdint>
#include <vector>

namespace host::window {

// count samples of a square wave of hz at sampleRate, between +amplitude and -amplitude,
// starting at the beginning of a high half-period.
std::vector<int16_t> squareWave(int hz, int sampleRate, int count, int16_t amplitude);

// Plays tones one after another in the order the program starts them. Silent when no audio
// device opens. play() may be called from any thread once the player is constructed.
class TonePlayer {
public:
    static constexpr int TONE_MS = 50;         // length of one tone
    static constexpr int MAX_QUEUED_MS = 300;  // tones beyond this backlog are dropped

    TonePlayer();  // on the thread that initialised SDL's video
    ~TonePlayer();
    TonePlayer(const TonePlayer&) = delete;
    TonePlayer& operator=(const TonePlayer&) = delete;

    bool available() const { return available_; }
    void play(int hz);
    // Closes the device once everything queued has been heard, so a quiet program costs nothing.
    void settle();
    // Waits (at most maxMs) until the queued tones have been heard.
    void drain(int maxMs);

private:
    bool open();
    void close();

    bool audio_ = false;            // SDL's audio is initialised
    bool available_ = false;        // and no device has failed to open
    SDL_AudioDeviceID device_ = 0;  // open while tones sound
    int sampleRate_ = 0;
    bool running_ = false;
    Uint32 drySince_ = 0;  // SDL ticks when the queue was first seen empty, 0 while it is not
    static constexpr Uint32 TAIL_MS = 150;
};

}  // namespace host::window
