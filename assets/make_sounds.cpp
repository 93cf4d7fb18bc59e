// make_sounds FOLDER: synthesises fire.wav and applause.wav into FOLDER.
// The game's sounds are made at build time instead of kept as recordings.
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <numbers>
#include <random>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Wave = std::vector<double>;

constexpr int kRate = 22050;
constexpr double kPeak = 0.7;  // headroom, so no player's mixer clips

// Fractions made from mt19937's raw 32 bits: the standard fixes those, but
// each library draws the distributions of <random> its own way.
class Noise {
public:
    explicit Noise(std::uint32_t seed) : engine_(seed) {}
    double uniform() { return engine_() / 4294967296.0; }  // [0, 1)
    double white() { return 2.0 * uniform() - 1.0; }

private:
    std::mt19937 engine_;
};

std::size_t samples(double seconds) { return static_cast<std::size_t>(seconds * kRate); }

// A sharp crack over a short thump whose pitch falls, like a small blast.
Wave fire() {
    Noise noise(0x51E5u);
    Wave wave(samples(0.3));
    double phase = 0;
    for (std::size_t i = 0; i < wave.size(); ++i) {
        const double t = static_cast<double>(i) / kRate;
        phase += 2 * std::numbers::pi * (45 + 70 * std::exp(-t / 0.02)) / kRate;
        wave[i] = noise.white() * std::exp(-t / 0.025) + 0.6 * std::sin(phase) * std::exp(-t / 0.05);
    }
    return wave;
}

// One clap: a few milliseconds of noise through a low-pass whose cut-off
// varies, so that the hands do not all sound alike.
void addClap(Wave& wave, std::size_t start, double gain, Noise& noise) {
    const double smooth = 0.3 + 0.5 * noise.uniform();
    const double decay = 0.004 + 0.008 * noise.uniform();
    double y = 0;
    for (std::size_t i = 0; i < samples(0.05) && start + i < wave.size(); ++i) {
        y = smooth * y + (1 - smooth) * noise.white();
        wave[start + i] += gain * y * std::exp(-static_cast<double>(i) / kRate / decay);
    }
}

// How thick the claps come over the burst (0 to 1): a quick swell, a full
// middle, then a long thinning out.
double crowd(double at) {
    if (at < 0.1) return at / 0.1;
    if (at < 0.5) return 1;
    return 0.5 + 0.5 * std::cos(std::numbers::pi * (at - 0.5) / 0.5);
}

Wave applause() {
    Noise noise(0xC1A9u);
    Wave wave(samples(2.0));
    for (int n = 0; n < 700; ++n) {
        const double at = noise.uniform();
        const double gain = (0.5 + 0.5 * noise.uniform()) * crowd(at);
        if (noise.uniform() < crowd(at)) addClap(wave, static_cast<std::size_t>(at * wave.size()), gain, noise);
    }
    return wave;
}

// Centred, with short ramps at both ends so that playback starts and stops
// without a click, and scaled to kPeak.
std::vector<std::int16_t> finish(Wave wave, double fadeIn, double fadeOut) {
    double mean = 0;
    for (double x : wave) mean += x;
    mean /= static_cast<double>(wave.size());
    for (double& x : wave) x -= mean;
    const std::size_t in = samples(fadeIn), out = samples(fadeOut);
    for (std::size_t i = 0; i < in; ++i) wave[i] *= static_cast<double>(i) / in;
    for (std::size_t i = 0; i < out; ++i) wave[wave.size() - 1 - i] *= static_cast<double>(i) / out;
    double peak = 0;
    for (double x : wave) peak = std::max(peak, std::abs(x));
    std::vector<std::int16_t> pcm;
    for (double x : wave) pcm.push_back(static_cast<std::int16_t>(std::lround(x / peak * kPeak * 32767)));
    return pcm;
}

// Byte by byte, so the file is little-endian whatever the machine is.
void put(std::string& bytes, std::uint32_t value, int size) {
    for (int i = 0; i < size; ++i) bytes += static_cast<char>((value >> (8 * i)) & 0xFF);
}

// PCM, 16 bits, mono: a 44-byte RIFF header, then the samples.
std::string wav(const std::vector<std::int16_t>& pcm) {
    const auto dataSize = static_cast<std::uint32_t>(2 * pcm.size());
    std::string bytes = "RIFF";
    put(bytes, 36 + dataSize, 4);
    bytes += "WAVEfmt ";
    put(bytes, 16, 4);  // size of the fmt chunk
    put(bytes, 1, 2);   // PCM
    put(bytes, 1, 2);   // channels
    put(bytes, kRate, 4);
    put(bytes, 2 * kRate, 4);  // bytes per second
    put(bytes, 2, 2);          // bytes per sample frame
    put(bytes, 16, 2);         // bits per sample
    bytes += "data";
    put(bytes, dataSize, 4);
    for (std::int16_t s : pcm) put(bytes, static_cast<std::uint16_t>(s), 2);
    return bytes;
}

// Written under a temporary name and renamed into place, so that a failed
// build never leaves half a sound for the game to play.
bool save(const fs::path& folder, const std::string& name, const std::string& bytes) {
    const fs::path part = folder / (name + ".part");
    std::FILE* file = std::fopen(part.c_str(), "wb");
    bool ok = file && std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    if (file && std::fclose(file) != 0) ok = false;
    if (!ok) {
        const int error = errno;
        std::cerr << "make_sounds: cannot write " << part.string() << ": " << std::strerror(error) << '\n';
        std::remove(part.c_str());
        return false;
    }
    std::error_code ec;
    fs::rename(part, folder / name, ec);
    if (ec) {
        std::cerr << "make_sounds: cannot put " << (folder / name).string() << " in place: " << ec.message() << '\n';
        std::remove(part.c_str());
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: make_sounds FOLDER\n";
        return 2;
    }
    const fs::path folder = argv[1];
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) {
        std::cerr << "make_sounds: " << folder.string() << " is not a folder\n";
        return 1;
    }
    const bool ok = save(folder, "fire.wav", wav(finish(fire(), 0.002, 0.02))) &&
                    save(folder, "applause.wav", wav(finish(applause(), 0.01, 0.1)));
    return ok ? 0 : 1;
}
