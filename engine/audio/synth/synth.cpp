#include "engine/audio/synth/synth.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>

namespace engine::synth {

namespace {

constexpr double TWO_PI = 2.0 * std::numbers::pi;
// Time-varying filters and formants are recomputed this often (samples): smooth to the ear, cheap.
constexpr int CONTROL_BLOCK = 32;

// Our own generator, so that a seed gives the same numbers with any standard library.
class Rng {
public:
    explicit Rng(std::uint64_t seed) : state_(seed) {}
    std::uint64_t Next() {
        std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    double Unit() { return static_cast<double>(Next() >> 11) * (1.0 / 9007199254740992.0); }  // [0, 1)
    double Signed() { return Unit() * 2.0 - 1.0; }
    double Between(double lo, double hi) { return lo + (hi - lo) * Unit(); }
    double LogBetween(double lo, double hi) { return lo * std::pow(hi / lo, Unit()); }

private:
    std::uint64_t state_;
};

// RBJ cookbook biquad, transposed direct form II, double state for low, narrow bands.
class Biquad {
public:
    void Set(FilterType type, double freq, double q, double gainDb, double sampleRate) {
        freq = std::clamp(freq, 10.0, sampleRate * 0.45);
        const double w = TWO_PI * freq / sampleRate;
        const double cw = std::cos(w), sw = std::sin(w);
        const double alpha = sw / (2.0 * q);
        double b0 = 0, b1 = 0, b2 = 0, a0 = 1, a1 = 0, a2 = 0;
        switch (type) {
            case FilterType::Lowpass:
                b0 = (1 - cw) / 2; b1 = 1 - cw; b2 = (1 - cw) / 2;
                a0 = 1 + alpha; a1 = -2 * cw; a2 = 1 - alpha;
                break;
            case FilterType::Highpass:
                b0 = (1 + cw) / 2; b1 = -(1 + cw); b2 = (1 + cw) / 2;
                a0 = 1 + alpha; a1 = -2 * cw; a2 = 1 - alpha;
                break;
            case FilterType::Bandpass:  // 0 dB at the centre
                b0 = alpha; b1 = 0; b2 = -alpha;
                a0 = 1 + alpha; a1 = -2 * cw; a2 = 1 - alpha;
                break;
            case FilterType::Peak: {
                const double a = std::pow(10.0, gainDb / 40.0);
                b0 = 1 + alpha * a; b1 = -2 * cw; b2 = 1 - alpha * a;
                a0 = 1 + alpha / a; a1 = -2 * cw; a2 = 1 - alpha / a;
                break;
            }
        }
        b0_ = b0 / a0; b1_ = b1 / a0; b2_ = b2 / a0; a1_ = a1 / a0; a2_ = a2 / a0;
    }
    double Process(double x) {
        const double y = b0_ * x + z1_;
        z1_ = b1_ * x - a1_ * y + z2_;
        z2_ = b2_ * x - a2_ * y;
        return y;
    }

private:
    double b0_ = 1, b1_ = 0, b2_ = 0, a1_ = 0, a2_ = 0;
    double z1_ = 0, z2_ = 0;
};

// Smoothed random in -1..1 that turns `rate` times a second: pitch drift, unsteady flutter.
// Next() is called `stepsPerSecond` times a second.
class Wander {
public:
    Wander(Rng& rng, double rate, double stepsPerSecond)
        : rng_(rng), step_(rate / stepsPerSecond), a_(rng.Signed()), b_(rng.Signed()) {}
    double Next() {
        if (step_ <= 0) return 0;
        pos_ += step_;
        if (pos_ >= 1.0) {
            pos_ -= 1.0;
            a_ = b_;
            b_ = rng_.Signed();
        }
        const double s = pos_ * pos_ * (3.0 - 2.0 * pos_);
        return a_ + (b_ - a_) * s;
    }

private:
    Rng& rng_;
    double step_;
    double pos_ = 0;
    double a_, b_;
};

double PolyBlep(double t, double dt) {
    if (t < dt) {
        t /= dt;
        return t + t - t * t - 1.0;
    }
    if (t > 1.0 - dt) {
        t = (t - 1.0) / dt;
        return t * t + t + t + 1.0;
    }
    return 0.0;
}

// One period of the wave at phase 0..1, band-limited where it jumps; every wave starts at or
// near 0 and has no DC.
double Oscillate(Wave wave, double phase, double dt, double duty) {
    switch (wave) {
        case Wave::Sine: return std::sin(TWO_PI * phase);
        case Wave::Triangle:
            return phase < 0.25 ? 4.0 * phase : phase < 0.75 ? 2.0 - 4.0 * phase : 4.0 * phase - 4.0;
        case Wave::Saw: {
            double p = phase + 0.5;  // starts at 0, not at the jump
            if (p >= 1.0) p -= 1.0;
            return 2.0 * p - 1.0 - PolyBlep(p, dt);
        }
        case Wave::Square: duty = 0.5; [[fallthrough]];
        case Wave::Pulse: {
            double v = phase < duty ? 1.0 : -1.0;
            v += PolyBlep(phase, dt);
            double q = phase + 1.0 - duty;
            if (q >= 1.0) q -= 1.0;
            v -= PolyBlep(q, dt);
            return v - (2.0 * duty - 1.0);
        }
    }
    return 0.0;
}

double Semitones(double s) { return std::pow(2.0, s / 12.0); }
double DbToGain(double db) { return std::pow(10.0, db / 20.0); }
double Smooth(double x) {
    x = std::clamp(x, 0.0, 1.0);
    return x * x * (3.0 - 2.0 * x);
}

// A slow value (a glide, an envelope, vibrato) worked out every CONTROL_BLOCK samples, in time
// order, and read back per sample along straight lines between those points.
class Control {
public:
    template <typename F>
    Control(std::size_t samples, double sampleRate, F&& f) : points_(samples / CONTROL_BLOCK + 2) {
        for (std::size_t k = 0; k < points_.size(); ++k)
            points_[k] = f(static_cast<double>(k * CONTROL_BLOCK) / sampleRate);
    }
    double operator[](std::size_t i) const {
        const std::size_t k = i / CONTROL_BLOCK;
        const double frac = static_cast<double>(i % CONTROL_BLOCK) * (1.0 / CONTROL_BLOCK);
        return points_[k] + (points_[k + 1] - points_[k]) * frac;
    }

private:
    std::vector<double> points_;
};

// Attack and release ramps of a note or syllable `length` long, at `t` into it.
double NoteEnvelope(double t, double length, double attack, double release) {
    if (t < 0 || t >= length) return 0.0;
    double a = attack > 0 ? std::min(1.0, t / attack) : 1.0;
    const double r = release > 0 ? std::min(1.0, (length - t) / release) : 1.0;
    return Smooth(a) * Smooth(r);
}

struct Formants {
    double f[3];
    double gain[3];
};

Formants VowelFormants(char v) {
    switch (v) {
        case 'a': return {{800, 1150, 2900}, {1.0, 0.80, 0.30}};
        case 'e': return {{400, 1600, 2700}, {1.0, 0.65, 0.30}};
        case 'i': return {{350, 2000, 2800}, {1.0, 0.50, 0.30}};
        case 'o': return {{450, 800, 2830}, {1.0, 0.70, 0.15}};
        case 'u': return {{325, 700, 2530}, {1.0, 0.50, 0.10}};
        default: return {{260, 1100, 2400}, {1.0, 0.12, 0.05}};  // 'm': a closed-lip hum
    }
}

class LayerRenderer {
public:
    LayerRenderer(const LayerDef& def, std::uint64_t seed, double sampleRate)
        : d_(def), rng_(seed), sr_(sampleRate) {}

    // Fills out (the layer's span) with its raw sound, before filters and envelope.
    void Source(std::vector<double>& out) {
        switch (d_.kind) {
            case LayerKind::Tone: Tone(out); break;
            case LayerKind::Noise: Noise(out); break;
            case LayerKind::Bell: Bell(out); break;
            case LayerKind::Notes: Notes(out); break;
            case LayerKind::Claps: Events(out, false); break;
            case LayerKind::Ticks: Events(out, true); break;
            case LayerKind::Voice: Voice(out); break;
        }
    }

    void Filter(std::vector<double>& buf) {
        for (const FilterDef& f : d_.filters) {
            Biquad bq;
            const bool moving = f.freq.points.size() > 1;
            bq.Set(f.type, f.freq.AtLog(0), f.q, f.gainDb, sr_);
            for (std::size_t i = 0; i < buf.size(); ++i) {
                if (moving && i % CONTROL_BLOCK == 0) bq.Set(f.type, f.freq.AtLog(Time(i)), f.q, f.gainDb, sr_);
                buf[i] = bq.Process(buf[i]);
            }
        }
    }

    void Envelope(std::vector<double>& buf) {
        const double gain = DbToGain(d_.gainDb);
        const double controlRate = sr_ / CONTROL_BLOCK;
        Wander jitter(rng_, std::max(1.0, d_.tremoloRate * 0.5), controlRate);
        double phase = 0;
        const Control level(buf.size(), sr_, [&](double t) {
            double v = gain;
            if (!d_.env.empty()) v *= d_.env.At(static_cast<float>(t));
            if (d_.decay > 0) v *= std::exp(-t / d_.decay);
            if (d_.tremoloDepth > 0) {
                v *= 1.0 - d_.tremoloDepth * (0.5 - 0.5 * std::cos(TWO_PI * phase));
                phase += d_.tremoloRate * (1.0 + d_.tremoloJitter * jitter.Next()) / controlRate;
            }
            return v;
        });
        for (std::size_t i = 0; i < buf.size(); ++i) buf[i] *= level[i];
    }

private:
    double Time(std::size_t i) const { return static_cast<double>(i) / sr_; }

    // The pitch over the layer's time (Hz, from freq, or 1 without it) × vibrato and drift.
    Control Pitch(std::size_t samples, double offset = 0.0) {
        const double controlRate = sr_ / CONTROL_BLOCK;
        Wander drift(rng_, d_.wanderRate, controlRate);
        return Control(samples, sr_, [&, offset](double t) {
            double semis = 0;
            if (d_.vibratoDepth > 0) semis += d_.vibratoDepth * std::sin(TWO_PI * d_.vibratoRate * t);
            if (d_.wanderDepth > 0 && d_.wanderRate > 0) semis += d_.wanderDepth * drift.Next();
            const double hz = d_.freq.empty() ? 1.0 : d_.freq.AtLog(static_cast<float>(t + offset));
            return hz * Semitones(semis);
        });
    }

    void Tone(std::vector<double>& out) {
        const Control pitch = Pitch(out.size());
        double phase = 0;
        for (std::size_t i = 0; i < out.size(); ++i) {
            const double hz = pitch[i];
            const double dt = std::min(hz / sr_, 0.5);
            out[i] = Oscillate(d_.wave, phase, dt, d_.duty);
            phase += dt;
            if (phase >= 1.0) phase -= 1.0;
        }
    }

    void Noise(std::vector<double>& out) {
        double b[7] = {};
        double brown = 0;
        for (double& s : out) {
            const double w = rng_.Signed();
            switch (d_.color) {
                case NoiseColor::White: s = w; break;
                case NoiseColor::Pink:  // Paul Kellet's refined filter
                    b[0] = 0.99886 * b[0] + w * 0.0555179;
                    b[1] = 0.99332 * b[1] + w * 0.0750759;
                    b[2] = 0.96900 * b[2] + w * 0.1538520;
                    b[3] = 0.86650 * b[3] + w * 0.3104856;
                    b[4] = 0.55000 * b[4] + w * 0.5329522;
                    b[5] = -0.7616 * b[5] - w * 0.0168980;
                    s = (b[0] + b[1] + b[2] + b[3] + b[4] + b[5] + b[6] + w * 0.5362) * 0.11;
                    b[6] = w * 0.115926;
                    break;
                case NoiseColor::Brown:
                    brown = (brown + 0.02 * w) / 1.02;
                    s = brown * 3.5;
                    break;
            }
        }
    }

    void Bell(std::vector<double>& out) {
        const double f0 = d_.freq.AtLog(0);
        for (const Partial& p : d_.partials) {
            const double hz = f0 * p.ratio;
            if (hz >= sr_ * 0.45) continue;
            // A rotating phasor and a per-sample decay factor: the exact partial, cheaply.
            const double w = TWO_PI * hz / sr_;
            const double cw = std::cos(w), sw = std::sin(w), fall = std::exp(-1.0 / (p.decay * sr_));
            double re = 1.0, im = 0.0, level = p.amp;
            for (std::size_t i = 0; i < out.size(); ++i) {
                out[i] += level * im;
                const double r = re * cw - im * sw;
                im = re * sw + im * cw;
                re = r;
                level *= fall;
            }
        }
    }

    void Notes(std::vector<double>& out) {
        const Control motion = Pitch(out.size());  // no freq: vibrato and drift alone
        for (const Note& n : d_.notes) {
            const auto first = static_cast<std::size_t>(std::lround(n.start * sr_));
            const auto count = static_cast<std::size_t>(std::lround(n.length * sr_));
            double phase = 0;
            const double fall = d_.noteDecay > 0 ? std::exp(-1.0 / (d_.noteDecay * sr_)) : 1.0;
            double decayed = 1.0;
            for (std::size_t k = 0; k < count && first + k < out.size(); ++k) {
                const double t = static_cast<double>(k) / sr_;
                const double dt = std::min(n.freq * motion[first + k] / sr_, 0.5);
                const double level = n.amp * decayed * NoteEnvelope(t, n.length, d_.attack, d_.release);
                decayed *= fall;
                out[first + k] += level * Oscillate(d_.wave, phase, dt, d_.duty);
                phase += dt;
                if (phase >= 1.0) phase -= 1.0;
            }
        }
    }

    // Claps: bursts at random moments, as many a second as `rate` says. Ticks: the same bursts
    // at an even pace, each with an optional ring.
    void Events(std::vector<double>& out, bool even) {
        const double span = Time(out.size());
        const auto most = static_cast<std::size_t>(MAX_EVENTS_PER_SECOND * span) + 1;
        double t = 0;
        double due = 0;  // ticks: the count of events the rate has asked for so far
        std::size_t made = 0;
        while (t < span && made < most) {
            const double rate = d_.rate.At(static_cast<float>(t));
            if (even) {
                // Step in small pieces so that a rising rate is followed smoothly.
                const double step = 0.001;
                due += rate * step;
                t += step;
                if (due < 1.0) continue;
                due -= 1.0;
            } else {
                if (rate <= 0.0) {
                    t += 0.005;
                    continue;
                }
                t += -std::log(1.0 - rng_.Unit()) / rate;
                if (t >= span) break;
            }
            ++made;
            Burst(out, static_cast<std::size_t>(t * sr_));
        }
    }

    void Burst(std::vector<double>& out, std::size_t at) {
        const double length = rng_.Between(d_.burstMin, d_.burstMax);
        const double centre = rng_.LogBetween(d_.bandMin, d_.bandMax);
        const double level = DbToGain(-d_.levelJitterDb * rng_.Unit());
        const double ringHz = d_.ring * rng_.Between(0.97, 1.03);
        Biquad band;
        band.Set(FilterType::Bandpass, centre, d_.bandQ, 0, sr_);
        const double tau = length / 3.0;
        const double ringLength = d_.ring > 0 ? d_.ringDecay * 6.0 : 0.0;
        const auto count = static_cast<std::size_t>((std::max(length * 2.0, ringLength) + 0.002) * sr_);
        const double attack = 0.0004;
        const double fall = std::exp(-1.0 / (tau * sr_));
        const double ringFall = d_.ring > 0 ? std::exp(-1.0 / (d_.ringDecay * sr_)) : 0.0;
        const double w = TWO_PI * ringHz / sr_;
        const double cw = std::cos(w), sw = std::sin(w);
        double noiseLevel = 1.0, ringLevel = d_.ringLevel, re = 1.0, im = 0.0;
        for (std::size_t k = 0; k < count && at + k < out.size(); ++k) {
            const double rise = std::min(1.0, static_cast<double>(k) / (attack * sr_));
            double s = band.Process(rng_.Signed() * rise * noiseLevel);
            noiseLevel *= fall;
            if (ringHz > 0) {
                s += ringLevel * rise * im;
                ringLevel *= ringFall;
                const double r = re * cw - im * sw;
                im = re * sw + im * cw;
                re = r;
            }
            out[at + k] += level * s;
        }
    }

    void Voice(std::vector<double>& out) {
        const Control pitch = Pitch(out.size());
        const double scale = d_.formantScale;
        for (const Syllable& syl : d_.syllables) {
            const auto first = static_cast<std::size_t>(std::lround(syl.start * sr_));
            const auto count = static_cast<std::size_t>(std::lround(syl.length * sr_));
            Biquad formant[3];
            double glottal = 0;  // one-pole low-pass: the source falls off as a throat's does
            const double glottalCoef = std::exp(-TWO_PI * 2200.0 * scale / sr_);
            double phase = 0;
            double g[3] = {};
            double bend = 1.0;
            for (std::size_t k = 0; k < count && first + k < out.size(); ++k) {
                const double t = static_cast<double>(k) / sr_;
                const double along = Smooth(t / syl.length);
                if (k % CONTROL_BLOCK == 0) {
                    const Formants a = VowelFormants(syl.vowelFrom), b = VowelFormants(syl.vowelTo);
                    for (int n = 0; n < 3; ++n) {
                        const double f = (a.f[n] + (b.f[n] - a.f[n]) * along) * scale;
                        // Wider bands higher up, and never narrower than the space between
                        // harmonics, so a high voice still sounds its vowel.
                        const double bw = std::max((90.0 + 60.0 * n) * scale, 1.2 * pitch[first + k]);
                        formant[n].Set(FilterType::Bandpass, f, std::max(f / bw, 0.7), 0, sr_);
                        g[n] = a.gain[n] + (b.gain[n] - a.gain[n]) * along;
                    }
                }
                if (k % CONTROL_BLOCK == 0) bend = Semitones(syl.pitchFrom + (syl.pitchTo - syl.pitchFrom) * along);
                const double hz = pitch[first + k] * bend;
                const double dt = std::min(hz / sr_, 0.5);
                double src = Oscillate(d_.wave == Wave::Sine ? Wave::Saw : d_.wave, phase, dt, d_.duty);
                src = src * (1.0 - d_.breath) + rng_.Signed() * d_.breath;
                glottal = src + glottalCoef * (glottal - src);
                phase += dt;
                if (phase >= 1.0) phase -= 1.0;
                double s = 0;
                for (int n = 0; n < 3; ++n) s += g[n] * formant[n].Process(glottal);
                out[first + k] += syl.amp * NoteEnvelope(t, syl.length, d_.attack, d_.release) * s;
            }
            if (d_.consonant > 0) {
                // The tongue's tick: a few milliseconds of breath through a band high in the voice.
                Biquad tick;
                tick.Set(FilterType::Bandpass, 3200.0 * scale, 1.2, 0, sr_);
                const auto ticks = static_cast<std::size_t>(0.012 * sr_);
                const double fall = std::exp(-1.0 / (0.003 * sr_));
                double level = d_.consonant * syl.amp * 3.0;
                for (std::size_t k = 0; k < ticks && first + k < out.size(); ++k) {
                    const double rise = std::min(1.0, static_cast<double>(k) / (0.0008 * sr_));
                    out[first + k] += level * rise * tick.Process(rng_.Signed());
                    level *= fall;
                }
            }
        }
    }

    const LayerDef& d_;
    Rng rng_;
    double sr_;
};

// Look-ahead peak limiter: the gain needed at each peak is held from 1.5 ms before it, then
// recovers over about 40 ms, and a moving average over the look-ahead smooths every change, so
// the gain is low enough on the peak itself and never jumps. A loop is worked out round its
// seam, as it will be heard.
void Limit(std::vector<double>& x, double ceiling, double sr, bool loop) {
    const std::size_t n = x.size();
    if (n == 0) return;
    const std::size_t ahead = std::max<std::size_t>(1, static_cast<std::size_t>(0.0015 * sr));
    const double release = std::exp(-1.0 / (0.04 * sr));
    const std::size_t span = loop ? 2 * n : n;  // a loop goes round twice: the second time is what counts
    // The gain each sample needs, then its lowest over the look-ahead (a sliding minimum).
    std::vector<double> need(span + ahead + 1, 1.0);
    for (std::size_t i = 0; i < need.size(); ++i) {
        if (i >= span && !loop) break;
        const double a = x[i % n];
        need[i] = std::min(1.0, ceiling / std::max(std::fabs(a), 1e-12));
    }
    std::vector<double> held(span, 1.0);
    std::vector<std::size_t> window(need.size());  // indices of a rising run of needs
    std::size_t head = 0, tail = 0;
    double r = 1.0;
    for (std::size_t j = 0; j < need.size(); ++j) {
        while (tail > head && need[window[tail - 1]] >= need[j]) --tail;
        window[tail++] = j;
        if (j < ahead) continue;
        const std::size_t i = j - ahead;
        while (window[head] < i) ++head;
        if (i >= span) break;
        r = std::min(need[window[head]], 1.0 - (1.0 - r) * release);
        held[i] = r;
    }
    std::vector<double> gain(span);
    double sum = 0;
    for (std::size_t i = 0; i < span; ++i) {
        sum += held[i];
        if (i > ahead) sum -= held[i - ahead - 1];
        gain[i] = sum / static_cast<double>(std::min(i + 1, ahead + 1));
    }
    for (std::size_t i = 0; i < n; ++i) x[i] *= loop ? gain[n + i] : gain[i];
}

}  // namespace

std::vector<float> Render(const ClipDef& clip, int sampleRate) {
    const double sr = static_cast<double>(std::max(sampleRate, 8000));
    const auto frames = static_cast<std::size_t>(std::lround(clip.length * sr));
    const auto overrun = clip.loop ? static_cast<std::size_t>(std::lround(clip.crossfade * sr)) : 0;
    std::vector<double> mix(frames + overrun, 0.0);
    std::vector<double> layer;
    for (std::size_t l = 0; l < clip.layers.size(); ++l) {
        const LayerDef& def = clip.layers[l];
        const auto first = static_cast<std::size_t>(std::lround(def.start * sr));
        std::size_t last = mix.size();
        if (def.end >= 0) last = std::min(last, static_cast<std::size_t>(std::lround(def.end * sr)));
        if (first >= last) continue;
        layer.assign(last - first, 0.0);
        // Each layer draws from its own sequence, so editing one leaves the others as they were.
        LayerRenderer r(def, (static_cast<std::uint64_t>(clip.seed) << 8) ^ (l * 0x51ED27ull + 1), sr);
        r.Source(layer);
        r.Filter(layer);
        r.Envelope(layer);
        for (std::size_t i = 0; i < layer.size(); ++i) mix[first + i] += layer[i];
    }

    if (clip.loop) {
        // What rings on past the loop's end fades into its start, so the last sample leads into
        // the first as the sound itself would have gone on.
        for (std::size_t i = 0; i < overrun && i < frames; ++i) {
            const double x = (static_cast<double>(i) + 0.5) / static_cast<double>(overrun);
            const double in = std::sin(0.5 * std::numbers::pi * x), out = std::cos(0.5 * std::numbers::pi * x);
            mix[i] = mix[i] * in + mix[frames + i] * out;
        }
        mix.resize(frames);
    }
    if (clip.limitDb < 0) Limit(mix, DbToGain(clip.limitDb - clip.gainDb), sr, clip.loop);
    // Fades, then the offset taken out in the fades' shape: the mean goes to zero and the ends
    // stay at zero.
    const double gain = DbToGain(clip.gainDb);
    const double fadeIn = clip.loop ? 0 : clip.fadeIn * sr, fadeOut = clip.loop ? 0 : clip.fadeOut * sr;
    std::vector<double> shape(mix.size(), 1.0);
    for (std::size_t i = 0; i < mix.size(); ++i) {
        const double fromStart = static_cast<double>(i), toEnd = static_cast<double>(mix.size() - 1 - i);
        if (fromStart < fadeIn) shape[i] *= 0.5 - 0.5 * std::cos(std::numbers::pi * fromStart / fadeIn);
        if (toEnd < fadeOut) shape[i] *= 0.5 - 0.5 * std::cos(std::numbers::pi * toEnd / fadeOut);
    }
    double sum = 0, weight = 0;
    for (std::size_t i = 0; i < mix.size(); ++i) {
        mix[i] *= shape[i];
        sum += mix[i];
        weight += shape[i];
    }
    const double offset = weight > 0 ? sum / weight : 0.0;
    std::vector<float> samples(mix.size());
    for (std::size_t i = 0; i < mix.size(); ++i) samples[i] = static_cast<float>((mix[i] - offset * shape[i]) * gain);
    return samples;
}

}  // namespace engine::synth
