#include "office/mixing/FadeEdit.h"

#include <algorithm>
#include <cmath>

#include "office/mixing/SetMix.h"

namespace {

float NotNegative(double v)
{
    return float(std::max(v, 0.0));
}

}  // namespace

void TFadeEditModel::Open(const TMediaFileRec& source)
{
    item = source;
    RepairMixForEditing(item.Mix, item.Kind);
    AutoMixOff = item.Mix.NoAutoMix;
    item.Mix.NoAutoMix = true;
    MemoryPoint = -1;
    PlayFrom = item.Mix.Start;
}

TMediaFileRec TFadeEditModel::Result() const
{
    TMediaFileRec out = item;
    if (out.Mix.MixOut > 0 && out.Mix.FadeOut > out.Mix.MixOut)
        out.Mix.FadeOut = out.Mix.MixOut;
    out.Mix.NoAutoMix = AutoMixOff;
    return out;
}

void TFadeEditModel::SetStart(double v)
{
    TMixParams& m = item.Mix;
    m.Start = NotNegative(std::min(v, double(m.Length - m.MixOut - m.FadeIn)));
}

void TFadeEditModel::SetFadeIn(double v)
{
    TMixParams& m = item.Mix;
    m.FadeIn = NotNegative(std::min(v, double(m.Length - m.MixOut - m.Start)));
}

void TFadeEditModel::SetIntro(double v)
{
    item.Mix.Intro = NotNegative(std::min(v, double(item.Mix.Length - item.Mix.Outro)));
}

void TFadeEditModel::SetOutro(double v)
{
    item.Mix.Outro = NotNegative(std::min(v, double(item.Mix.Length - item.Mix.Intro)));
}

void TFadeEditModel::SetFadeOut(double v)
{
    item.Mix.FadeOut = NotNegative(std::min(v, double(item.Mix.MixOut)));
}

void TFadeEditModel::SetMixOut(double v)
{
    TMixParams& m = item.Mix;
    const float before = m.MixOut;
    m.MixOut = NotNegative(std::min(v, double(m.Length - (m.Start + m.FadeIn))));
    // The fade end stays where it was.
    m.FadeOut = NotNegative(m.FadeOut + (m.MixOut - before));
}

void TFadeEditModel::SetStartVolume(int v)
{
    item.Mix.StartVolume = std::clamp(v, 0, 100);
}

void TFadeEditModel::SetEndVolume(int v)
{
    item.Mix.EndVolume = std::clamp(v, 0, 100);
}

void TFadeEditModel::SetPointAt(char key, double p)
{
    TMixParams& m = item.Mix;
    switch (key) {
        case 'Q':
            m.Start = NotNegative(p);
            break;
        case 'I':
            m.Intro = NotNegative(p);
            break;
        case 'O':
            m.Outro = NotNegative(m.Length - p);
            break;
        case 'L':
            m.LinerTime = NotNegative(p);
            break;
        case 'A':
            m.MixIn = NotNegative(p - m.Start);
            break;
        case '\'':
            m.MixOut = NotNegative(m.Length - p);
            if (m.FadeOut > m.MixOut)
                m.FadeOut = m.MixOut;
            break;
        default:
            break;
    }
}

void TFadeEditModel::StepKey(char key)
{
    TMixParams& m = item.Mix;
    switch (key) {
        case 'E':
            SetStartVolume(m.StartVolume + 5);
            break;
        case 'W':
            SetStartVolume(m.StartVolume - 5);
            break;
        case '[':
            SetEndVolume(m.EndVolume - 5);
            break;
        case ']':
            SetEndVolume(m.EndVolume + 5);
            break;
        case 'Z':
            SetFadeIn(m.FadeIn - 0.05);
            break;
        case 'X':
            SetFadeIn(m.FadeIn + 0.05);
            break;
        case '/':
            SetFadeOut(m.FadeOut + 0.05);
            break;
        default:
            break;
    }
}

void TFadeEditModel::Drag(int mode, double t, int volume, bool ctrl)
{
    TMixParams& m = item.Mix;
    const double length = m.Length;
    switch (mode) {
        case fhStartVolume:
            m.StartVolume = std::clamp(volume, 0, 100);
            [[fallthrough]];
        case fhStart:
            m.Start = float(std::clamp(t, 0.0, std::max(0.0, length - m.MixOut - m.FadeIn)));
            break;
        case fhFadeInEnd:
            m.FadeIn =
                float(std::clamp(t - m.Start, 0.0, std::max(0.0, length - m.MixOut - m.Start)));
            break;
        case fhMixOut: {
            const double at = std::max(t, double(m.Start + m.FadeIn));
            const float e = NotNegative(length - at);
            if (ctrl) {
                m.MixOut = std::max(e, m.FadeOut);
            } else {
                m.FadeOut = NotNegative(m.FadeOut + (e - m.MixOut));
                m.MixOut = e;
            }
            break;
        }
        case fhEndVolume:
        case fhFadeOutEnd: {
            const float f = float(std::clamp(t - (length - m.MixOut), 0.0, double(m.MixOut)));
            if (ctrl)
                m.MixOut = std::max(m.MixOut - (f - m.FadeOut), m.FadeOut);
            else
                m.FadeOut = f;
            if (mode == fhEndVolume)
                m.EndVolume = std::clamp(volume, 0, 100);
            break;
        }
        case fhMixIn:
            m.MixIn = NotNegative(t - m.Start);
            break;
        case fhIntro:
            m.Intro = float(std::clamp(t, 0.0, std::max(0.0, length - m.Outro)));
            break;
        case fhOutro:
            m.Outro = NotNegative(length - std::max(t, double(m.Intro)));
            break;
        case fhMemory:
            MemoryPoint = std::max(t, double(m.Start));
            break;
        case fhLiner:
            m.LinerTime = float(t);
            break;
        case fhCursor:
            if (t >= m.Start && t <= length)
                PlayFrom = t;
            break;
        default:
            break;
    }
}

double TFadeEditModel::LeadIn() const
{
    const double length = item.Mix.Length;
    if (length < 2)
        return -0.1;
    if (length < 10)
        return -std::trunc(length) / 20;
    return -0.5;
}
