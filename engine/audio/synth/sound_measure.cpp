/*
 * Measures one stream of samples and keeps no state between calls. Measure is the main path:
 * GatedRms gives the plain loudness and also the gate power that later decides which blocks enter
 * the spectrum, while a second GatedRms pass over the output of KWeighted gives the weighted
 * loudness. Measure and OctaveShares both sum the power of half-overlapping Hann blocks through
 * the in-place Fft, then divide by the total, so clip length and block count cancel out.
 * LevelsOverTime stands apart and needs only MeanSquare.
 */
#include "engine/audio/synth/sound_measure.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>
#include <vector>

namespace engine::synth {

namespace {

// 1e-6 is exactly -120 dB, so the floor joins the curve without a step, and silence gives a finite
// number.
double ToDb(double amplitude) { return amplitude > 1e-6 ? 20.0 * std::log10(amplitude) : -120.0; }

double PeakOf(std::span<const float> s) {
    double p = 0;
    for (float x : s) p = std::max(p, static_cast<double>(std::fabs(x)));
    return p;
}

// Power, not amplitude, so callers take 10 * log10 of it. An empty span counts as silence, which a
// one-sample clip relies on in Measure, where half its length rounds down to 0.
double MeanSquare(std::span<const float> s) {
    if (s.empty()) return 0;
    double sum = 0;
    for (float x : s) sum += static_cast<double>(x) * x;
    return sum / static_cast<double>(s.size());
}

// Radix-2 transform that overwrites its input and applies no scaling. The size must be a power of
// two.
void Fft(std::vector<std::complex<double>>& a) {
    const std::size_t n = a.size();
    // Bit-reversal reordering: j is i with its bits mirrored. With n = 8, i = 1 gives j = 4 and
    // they swap; at i = 4, j = 1, and the i < j test stops them from swapping back.
    for (std::size_t i = 1, j = 0; i < n; ++i) {
        std::size_t bit = n >> 1;
        for (; j & bit; bit >>= 1) j ^= bit;
        j ^= bit;
        if (i < j) std::swap(a[i], a[j]);
    }
    for (std::size_t len = 2; len <= n; len <<= 1) {
        const double angle = -2.0 * std::numbers::pi / static_cast<double>(len);
        const std::complex<double> wl(std::cos(angle), std::sin(angle));
        for (std::size_t i = 0; i < n; i += len) {
            std::complex<double> w(1);
            for (std::size_t k = 0; k < len / 2; ++k) {
                // u and v are copies, so the first write below can't spoil the second.
                const auto u = a[i + k], v = a[i + k + len / 2] * w;
                a[i + k] = u + v;
                a[i + k + len / 2] = u - v;
                w *= wl;
            }
        }
    }
}

// ITU-R BS.1770's K-weighting at any sample rate: a high shelf of about +4 dB above 1.5 kHz,
// then a high-pass near 38 Hz, both as biquads (coefficients from the standard's analog design).
std::vector<float> KWeighted(std::span<const float> s, double sr) {
    struct Bq {
        double b0, b1, b2, a1, a2, z1 = 0, z2 = 0;
        double Run(double x) {
            // The order matters: z1 must take the old z2 before z2 is replaced.
            const double y = b0 * x + z1;
            z1 = b1 * x - a1 * y + z2;
            z2 = b2 * x - a2 * y;
            return y;
        }
    };
    const double pi = std::numbers::pi;
    // The tangent pre-warps the corner for the bilinear transform, so it stays at the same
    // frequency whatever the sample rate.
    double k = std::tan(pi * 1681.974450955533 / sr);
    const double vh = std::pow(10.0, 3.999843853973347 / 20.0), vb = std::pow(vh, 0.4996667741545416);
    const double q1 = 0.7071752369554196;
    double a0 = 1.0 + k / q1 + k * k;
    Bq shelf{(vh + vb * k / q1 + k * k) / a0, 2.0 * (k * k - vh) / a0, (vh - vb * k / q1 + k * k) / a0,
             2.0 * (k * k - 1.0) / a0, (1.0 - k / q1 + k * k) / a0};
    k = std::tan(pi * 38.13547087602444 / sr);
    const double q2 = 0.5003270373238773;
    a0 = 1.0 + k / q2 + k * k;
    // The numerator 1, -2, 1 sums to zero, so a constant offset dies away and adds nothing lasting
    // to the weighted loudness.
    Bq high{1.0 / a0, -2.0 / a0, 1.0 / a0, 2.0 * (k * k - 1.0) / a0, (1.0 - k / q2 + k * k) / a0};
    std::vector<float> out(s.size());
    for (std::size_t i = 0; i < s.size(); ++i) out[i] = static_cast<float>(high.Run(shelf.Run(s[i])));
    return out;
}

// Gated RMS: 50 ms windows every 10 ms, those within 20 dB of the loudest averaged by power.
// Also returns the gate's power, for picking the blocks the spectrum looks at.
double GatedRms(std::span<const float> s, double sr, double* gateOut) {
    const std::size_t n = s.size();
    const auto ms = [&](double millis) { return std::max<std::size_t>(1, static_cast<std::size_t>(millis * sr / 1000.0)); };
    // A clip under 50 ms becomes a single window of its own length. At 48 kHz the window is 2400
    // samples and the hop 480.
    const std::size_t window = std::min(n, ms(50)), hop = ms(10);
    std::vector<double> sums(n + 1, 0.0);  // running sum of squares
    for (std::size_t i = 0; i < n; ++i) sums[i + 1] = sums[i] + static_cast<double>(s[i]) * s[i];
    std::vector<double> windows;
    for (std::size_t at = 0; at + window <= n; at += hop)
        windows.push_back((sums[at + window] - sums[at]) / static_cast<double>(window));
    double loudest = 0;
    for (double power : windows) loudest = std::max(loudest, power);
    const double gate = loudest * 0.01;  // -20 dB
    double sum = 0;
    int passed = 0;
    for (double power : windows) {
        // The loudest window passes its own gate. In silence the gate is 0, so every window passes
        // and the result is 0.
        if (power >= gate) {
            sum += power;
            ++passed;
        }
    }
    if (gateOut) *gateOut = gate;
    return passed ? std::sqrt(sum / passed) : 0;
}

}  // namespace

SoundMeasure Measure(std::span<const float> s, int sampleRate) {
    SoundMeasure m;
    const std::size_t n = s.size();
    // The early return leaves the defaults in place and protects the code below, which divides by
    // the rate and window length and reads the front and back samples.
    if (n == 0 || sampleRate <= 0) return m;
    const double sr = sampleRate;
    const auto ms = [&](double millis) { return std::max<std::size_t>(1, static_cast<std::size_t>(millis * sr / 1000.0)); };
    m.seconds = static_cast<float>(static_cast<double>(n) / sr);
    m.peakDb = static_cast<float>(ToDb(PeakOf(s)));

    double gate = 0;
    const double loudness = GatedRms(s, sr, &gate);
    const std::vector<float> weighted = KWeighted(s, sr);
    m.weightedDb = static_cast<float>(ToDb(GatedRms(weighted, sr, nullptr)));
    m.loudnessDb = static_cast<float>(ToDb(loudness));
    m.crestDb = m.peakDb - m.loudnessDb;

    m.firstSample = s.front();
    m.lastSample = s.back();
    // The 1 ms stretch lies inside the 6 ms one, so the ratios can't exceed 1. A full-level start
    // gives 1; a straight 6 ms ramp gives about 0.16.
    const double edge6Start = PeakOf(s.first(std::min(n, ms(6)))), edge6End = PeakOf(s.last(std::min(n, ms(6))));
    m.startRise = edge6Start > 0 ? static_cast<float>(PeakOf(s.first(std::min(n, ms(1)))) / edge6Start) : 0.0f;
    m.endFall = edge6End > 0 ? static_cast<float>(PeakOf(s.last(std::min(n, ms(1)))) / edge6End) : 0.0f;

    // Half the clip at most, so the two sides don't overlap and the indices stay in range.
    const std::size_t near = std::min(n / 2, ms(2));
    double largest = 0;
    for (std::size_t i = 1; i < near; ++i) {
        largest = std::max(largest, static_cast<double>(std::fabs(s[i] - s[i - 1])));
        largest = std::max(largest, static_cast<double>(std::fabs(s[n - i] - s[n - i - 1])));
    }
    const double jump = std::fabs(static_cast<double>(s.front()) - s.back());
    // A seam jump of 0.3 beside steps of at most 0.1 gives 3. With flat ends there is nothing to
    // divide by, so 1e3 marks a jump and 0 a perfect join.
    m.seamJump = static_cast<float>(largest > 0 ? jump / largest : (jump > 0 ? 1e3 : 0.0));
    const std::size_t tail = std::min(n / 2, ms(50));
    // The tiny addend keeps the logarithm finite, and two silent ends compare as 0 dB.
    m.seamLevelDb = static_cast<float>(10.0 * std::log10((MeanSquare(s.last(tail)) + 1e-12) / (MeanSquare(s.first(tail)) + 1e-12)));

    // Average power spectrum of Hann-windowed blocks over the gated part.
    constexpr std::size_t BLOCK = 2048;
    std::vector<double> power(BLOCK / 2, 0.0);
    std::vector<std::complex<double>> buf(BLOCK);
    std::vector<double> hann(BLOCK);
    for (std::size_t k = 0; k < BLOCK; ++k)
        hann[k] = 0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * static_cast<double>(k) / (BLOCK - 1));
    int blocks = 0;
    for (std::size_t at = 0; at < n; at += BLOCK / 2) {
        const std::size_t len = std::min(BLOCK, n - at);
        // Blocks under half the gate, about 23 dB below the loudest window, are skipped, but the
        // first is always taken.
        if (MeanSquare(s.subspan(at, len)) < gate * 0.5 && blocks > 0) continue;
        // Every element is rewritten because Fft left the last spectrum here; a short final block
        // is padded with zeros.
        for (std::size_t k = 0; k < BLOCK; ++k) buf[k] = k < len ? s[at + k] * hann[k] : 0.0;
        Fft(buf);
        for (std::size_t k = 0; k < BLOCK / 2; ++k) power[k] += std::norm(buf[k]);
        ++blocks;
    }
    double total = 0, centre = 0, low = 0, high = 0;
    // Bin 0 is left out so that an offset doesn't count as low energy. At 48 kHz bins are 23.4 Hz
    // apart, so the low share covers bins 1 to 6.
    for (std::size_t k = 1; k < BLOCK / 2; ++k) {
        const double hz = static_cast<double>(k) * sr / BLOCK;
        total += power[k];
        centre += power[k] * hz;
        if (hz < 150) low += power[k];
        if (hz > 5000) high += power[k];
    }
    if (total > 0) {
        m.centroidHz = static_cast<float>(centre / total);
        m.lowShare = static_cast<float>(low / total);
        m.highShare = static_cast<float>(high / total);
    }
    return m;
}

std::vector<float> LevelsOverTime(std::span<const float> s, int sampleRate, float stepSeconds) {
    std::vector<float> out;
    // At least one sample, or the loop would not advance. The last stretch may be shorter and is
    // averaged over its own length.
    const auto step = std::max<std::size_t>(1, static_cast<std::size_t>(stepSeconds * static_cast<float>(sampleRate)));
    for (std::size_t at = 0; at < s.size(); at += step)
        out.push_back(static_cast<float>(10.0 * std::log10(MeanSquare(s.subspan(at, std::min(step, s.size() - at))) + 1e-12)));
    return out;
}

std::vector<float> OctaveShares(std::span<const float> s, int sampleRate) {
    constexpr std::size_t BLOCK = 4096;
    std::vector<double> power(BLOCK / 2, 0.0);
    std::vector<std::complex<double>> buf(BLOCK);
    // Unlike Measure, no gate applies here: quiet blocks count too, weighted by their own power.
    for (std::size_t at = 0; at < s.size(); at += BLOCK / 2) {
        for (std::size_t k = 0; k < BLOCK; ++k) {
            const double hann = 0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * static_cast<double>(k) / (BLOCK - 1));
            buf[k] = at + k < s.size() ? s[at + k] * hann : 0.0;
        }
        Fft(buf);
        for (std::size_t k = 0; k < BLOCK / 2; ++k) power[k] += std::norm(buf[k]);
    }
    std::vector<double> bands(9, 0.0);  // 63 Hz .. 16 kHz
    double total = 0;
    for (std::size_t k = 1; k < BLOCK / 2; ++k) {
        const double hz = static_cast<double>(k) * sampleRate / BLOCK;
        // Rounds to the nearest band on a log scale: 1000 Hz is 16 times 62.5, so band 4, while
        // 1500 Hz gives 4.58 and goes to band 5. Clamping puts everything lower or higher into the
        // end bands.
        const int band = std::clamp(static_cast<int>(std::lround(std::log2(hz / 62.5))), 0, 8);
        bands[static_cast<std::size_t>(band)] += power[k];
        total += power[k];
    }
    std::vector<float> out;
    // Always nine values, adding up to about 1, or all zero for a silent or empty clip.
    for (double b : bands) out.push_back(total > 0 ? static_cast<float>(b / total) : 0.0f);
    return out;
}

}  // namespace engine::synth
