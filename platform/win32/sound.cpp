// The sound layer over libopenmpt and the wave-out API: one module, mixed by a feeder thread that
// keeps a few buffers queued on the device.
#include "platform/win32/sound.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#include <mmsystem.h>

#include <libopenmpt/libopenmpt.h>

#include <array>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/openmpt/module_file.h"

namespace {

constexpr DWORD defaultRate = 44100;
constexpr WORD outputChannels = 2;
// What is heard should keep up with what is seen: buffers of 1024 sample frames (23 ms at
// 44.1 kHz, as the SDL output's), three of them queued so that one late wake of the feeder
// thread does not leave the device without sound.
constexpr size_t bufferCount = 3;
constexpr size_t bufferFrames = 1024;

std::string waveOutText(MMRESULT result) {
    char text[MAXERRORLENGTH] = {};
    if (waveOutGetErrorTextA(result, text, sizeof text) != MMSYSERR_NOERROR)
        return "error " + std::to_string(result);
    return text;
}

}  // namespace

// An open wave-out device, its buffers and the thread that refills them as they are played.
struct WaveOutDevice {
    HWAVEOUT output = nullptr;
    // Signalled by the driver whenever a buffer has been played, and by close() to stop.
    HANDLE wake = nullptr;
    DWORD rate = defaultRate;
    std::array<WAVEHDR, bufferCount> headers {};
    std::array<std::vector<int16_t>, bufferCount> samples;
    std::thread feeder;

    // Shared with the feeder thread.
    std::mutex lock;
    openmpt_module* module = nullptr;
    bool playing = false;
    bool stopping = false;

    ~WaveOutDevice() { close(); }

    // Mixes the next stretch of the module into one buffer; silence when nothing plays.
    void fill(WAVEHDR& header) {
        auto* pcm = reinterpret_cast<int16_t*>(header.lpData);
        size_t rendered = 0;
        {
            std::lock_guard<std::mutex> guard(lock);
            if (playing && module != nullptr)
                rendered = openmpt_module_read_interleaved_stereo(module, static_cast<int32_t>(rate), bufferFrames, pcm);
        }
        std::memset(pcm + rendered * outputChannels, 0, (bufferFrames - rendered) * outputChannels * sizeof(int16_t));
    }

    // Each buffer the device has finished with is filled again and queued behind the others.
    void feed() {
        for (;;) {
            WaitForSingleObject(wake, INFINITE);
            {
                std::lock_guard<std::mutex> guard(lock);
                if (stopping) return;
            }
            for (WAVEHDR& header : headers) {
                if ((header.dwFlags & WHDR_DONE) == 0) continue;
                fill(header);
                waveOutWrite(output, &header, sizeof header);
            }
        }
    }

    // Opens the default device paused, queues every buffer with silence and starts the feeder.
    bool open(DWORD openRate, std::string& why) {
        rate = openRate;
        WAVEFORMATEX format {};
        format.wFormatTag = WAVE_FORMAT_PCM;
        format.nChannels = outputChannels;
        format.nSamplesPerSec = rate;
        format.wBitsPerSample = 16;
        format.nBlockAlign = static_cast<WORD>(format.nChannels * format.wBitsPerSample / 8);
        format.nAvgBytesPerSec = format.nSamplesPerSec * format.nBlockAlign;

        wake = CreateEventA(nullptr, FALSE, FALSE, nullptr);
        if (wake == nullptr) {
            why = "cannot create an event for the sound output";
            return false;
        }
        MMRESULT opened = waveOutOpen(&output, WAVE_MAPPER, &format, reinterpret_cast<DWORD_PTR>(wake), 0,
                                      CALLBACK_EVENT);
        if (opened != MMSYSERR_NOERROR) {
            output = nullptr;
            why = "waveOutOpen: " + waveOutText(opened);
            return false;
        }
        waveOutPause(output);
        for (size_t i = 0; i < bufferCount; ++i) {
            samples[i].assign(bufferFrames * outputChannels, 0);
            WAVEHDR& header = headers[i];
            header.lpData = reinterpret_cast<LPSTR>(samples[i].data());
            header.dwBufferLength = static_cast<DWORD>(samples[i].size() * sizeof(int16_t));
            waveOutPrepareHeader(output, &header, sizeof header);
            waveOutWrite(output, &header, sizeof header);
        }
        feeder = std::thread([this] { feed(); });
        return true;
    }

    // Stops the feeder, hands the queued buffers back, closes the device and frees the module.
    void close() {
        if (feeder.joinable()) {
            {
                std::lock_guard<std::mutex> guard(lock);
                stopping = true;
            }
            SetEvent(wake);
            feeder.join();
        }
        if (output != nullptr) {
            waveOutReset(output);
            for (WAVEHDR& header : headers) {
                if ((header.dwFlags & WHDR_PREPARED) != 0) waveOutUnprepareHeader(output, &header, sizeof header);
            }
            waveOutClose(output);
            output = nullptr;
        }
        if (wake != nullptr) {
            CloseHandle(wake);
            wake = nullptr;
        }
        if (module != nullptr) {
            openmpt_module_destroy(module);
            module = nullptr;
        }
        playing = false;
    }
};

LiveSound::LiveSound() = default;

LiveSound::~LiveSound() { BASS_Free(*this); }

int BASS_Init(LiveSound& sound, int, uint32_t frequency, uint32_t, void*) {
    if (sound.device != nullptr) return 1;
    sound.failure.clear();
    auto device = std::make_unique<WaveOutDevice>();
    if (!device->open(frequency != 0 ? frequency : defaultRate, sound.failure)) return 0;
    sound.device = std::move(device);
    return 1;
}

uint32_t BASS_MusicLoad(LiveSound& sound, const char* file, uint32_t offset, uint32_t) {
    sound.failure.clear();
    if (sound.device == nullptr) {
        sound.failure = "sound output is not initialised";
        return 0;
    }
    openmpt_module* loaded = openModuleFile(file, offset, sound.failure);
    if (loaded == nullptr) return 0;

    WaveOutDevice& device = *sound.device;
    openmpt_module* previous = nullptr;
    {
        std::lock_guard<std::mutex> guard(device.lock);
        previous = device.module;
        device.module = loaded;
        device.playing = false;
    }
    if (previous != nullptr) openmpt_module_destroy(previous);
    sound.handle = ++sound.lastHandle;
    if (sound.handle == 0) sound.handle = ++sound.lastHandle;
    return sound.handle;
}

int BASS_Start(LiveSound& sound) {
    if (sound.device == nullptr) return 0;
    return waveOutRestart(sound.device->output) == MMSYSERR_NOERROR ? 1 : 0;
}

int BASS_MusicPlay(LiveSound& sound, uint32_t handle) {
    if (sound.device == nullptr || handle == 0 || handle != sound.handle) return 0;
    WaveOutDevice& device = *sound.device;
    std::lock_guard<std::mutex> guard(device.lock);
    if (device.module == nullptr) return 0;
    openmpt_module_set_position_seconds(device.module, 0.0);
    device.playing = true;
    return 1;
}

int BASS_Free(LiveSound& sound) {
    // Destroying the device stops its thread first: nothing mixes after this.
    sound.device.reset();
    sound.handle = 0;
    return 1;
}
