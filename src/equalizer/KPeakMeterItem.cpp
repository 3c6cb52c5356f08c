/*
 * Builds a meter from a caption, eight bars and a readout button, and carries values from the
 * audio side to the screen. Process calls only change the ballistics; nothing is repainted until
 * Refresh reads them, converts them to bar positions, stores those through SetBar and updates the
 * readout. The kinds differ in how they override ProcessPeak and Refresh, and in the ranges their
 * constructors bind to the bars. Clicks on the readout and right clicks go to the owner, if one is
 * set.
 */
#include "equalizer/KPeakMeterItem.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "dsp/KSSEKernels.h"
#include "equalizer/KPeakMeterCaption.h"
#include "plugin/KContentData.h"
#include "plugin/KUnitText.h"
#include "ui/controls/KButton.h"
#include "ui/controls/KContentPainter.h"
#include "ui/controls/KControlNames.h"
#include "ui/controls/KScopedDrawer.h"
#include "ui/controls/KStatic.h"
#include "ui/controls/KSystemEvent.h"
#include "ui/lists/KMenu.h"
#include "ui/window/layout/KLayoutClient.h"
#include "ui/window/layout/KLayoutSide.h"

namespace
{
// The size arguments every bar is made with (they size a bar's button, which these have none of).
constexpr int32_t BarSizeX = 32;
constexpr int32_t BarSizeY = 16;
// A bar closer to the top than this shows no reduction.
constexpr double NoReduction = 1e-6;

// Two NaNs count as equal here; by plain comparison a NaN would differ from itself and repaint the
// bar on every refresh.
bool Differs(const std::atomic<double>& stored, double value)
{
    const double old = stored.load(std::memory_order_relaxed);
    return !(old == value) && !(std::isnan(old) && std::isnan(value));
}

}  // namespace

// ---------------------------------------------------------------- the item

namespace
{
// The right button's press is claimed (so the release comes back here), its release opens the
// item's channel menu; 0 for every other event.
int32_t RightClickOpensMenu(KPeakMeterItem* item, KControl* control, const KSystemEvent& event)
{
    if (event.kind == KSystemEvent::RightButtonDown)
        return 1;
    if (event.kind != KSystemEvent::RightButtonUp)
        return 0;
    if (item != nullptr)
        item->ShowChannelMenu(control);
    return 1;
}
}  // namespace

// Offers each event to the menu handler first and passes on to KBarMeter only what that leaves
// unclaimed.
class KPeakMeterItem::Bar : public KBarMeter
{
public:
    Bar(KPeakMeterItem* item, const KString& id) : KBarMeter(item, id, false, false, 0, BarSizeX, BarSizeY), item_(item)
    {
    }
    int32_t OnEvent(KSystemEvent& event) override
    {
        const int32_t claimed = RightClickOpensMenu(item_, this, event);
        return claimed != 0 ? claimed : KBarMeter::OnEvent(event);
    }

private:
    KPeakMeterItem* item_;
};

// The readout button, which treats right clicks like the bars do but reports its size in its own
// way.
class KPeakMeterItem::MaximumButton : public KButton
{
public:
    MaximumButton(KPeakMeterItem* item, const KString& id, const KContentDataRef& content)
        : KButton(item, id, content), item_(item)
    {
    }
    int32_t OnEvent(KSystemEvent& event) override
    {
        const int32_t claimed = RightClickOpensMenu(item_, this, event);
        return claimed != 0 ? claimed : KButton::OnEvent(event);
    }
    // The readout's width is its minimal client width whatever it reads: a louder signal's longer
    // text shortens (UpdateText) rather than widening the meters, so a layout made while the
    // signal plays is the one made in silence. The text's height still counts.
    void GetMinimalSize(int32_t& width, int32_t& height) override
    {
        KButton::GetMinimalSize(width, height);
        width = 0;
    }
    // The width of a readout text in the button's font.
    static int32_t TextWidth(KDrawer* drawer, const KString& text)
    {
        // Width 0 counts as fitting, so without a drawer UpdateText keeps the full text.
        if (drawer == nullptr)
            return 0;
        int32_t w = 0, h = 0;
        KContentPainter::GetMinimalSize(KContentDataRef(text, KContentDataRef::ValueDisplayWord), drawer, w, h);
        return w;
    }

private:
    KPeakMeterItem* item_;
};

KControl* KPeakMeterItem::CreateCaption(KControl* parent, const KString& caption)
{
    const KPeakMeterCaption made = KPeakMeterCaption::For(caption);
    if (!made.createLabel || parent == nullptr)
        return nullptr;
    auto* label = new KStatic(parent, made.id, KContentDataRef(made.text, KContentDataRef::ValueDisplayWord), false);
    if (made.dockTop)
        (new KLayoutTop(parent))->AttachControl(label);
    return label;
}

KPeakMeterItem::KPeakMeterItem(KControl* parent, const KString& caption) : KPanel(parent, caption, false)
{
    // The arrays have no initializer in the class, so they get a value here before a bar is bound
    // to them or SetBar compares against them.
    for (int32_t i = 0; i < MaxChannels; ++i)
    {
        barValues_[i].store(0.0, std::memory_order_relaxed);
        holdValues_[i].store(0.0, std::memory_order_relaxed);
    }
    // Held to the end of the constructor, so the caption, button and bars join the tree under one
    // lock.
    TreeLock guard(this, TreeLockExclusive);
    caption_ = CreateCaption(this, caption);

    button_ = new MaximumButton(this, KString(MaximumButtonId),
                                KContentDataRef(KString(" "), KContentDataRef::ValueDisplayWord));
    // Drawn without a button frame, so that it is exactly as tall as an axis's bottom label.
    button_->SetControlType(KControlTypeNoBackground);
    button_->SetFont(0);
    button_->SetMinimalClientSize(ButtonWidth, ButtonHeight);
    button_->OnButtonClick().AddHandler(this, &KPeakMeterItem::OnMaximumClicked);
    (new KLayoutBottom(this))->AttachControl(button_);

    auto* row = new KLayoutHorizontal(this);
    // All eight bars are made whatever the channel count, which is why SetBar and
    // UpdateChannelVisibility can use bars_ without a null test.
    for (int32_t i = 0; i < MaxChannels; ++i)
    {
        bars_[i] = new Bar(this, KString::FromUTF8(std::string(BarIdPrefix) + std::to_string(i)));
        row->AttachControl(bars_[i]);
    }
}

KPeakMeterItem::~KPeakMeterItem()
{
    // The owner keeps a pointer to this item, so it is told before the item's members are gone.
    if (owner_ != nullptr)
        owner_->ItemGone(this);
    // The menu was made with a null parent, so the item deletes it itself.
    delete menu_;
}

void KPeakMeterItem::ResetMaximum() { ballistics_.ResetMaximum(); }

void KPeakMeterItem::SetSampleRate(const double* rate)
{
    if (rate == nullptr)
        return;
    // The pointer is kept for GetSampleRate, so the caller's variable must outlive its use there.
    // The ballistics take the value only now: when the variable changes, this has to be called
    // again.
    sampleRate_.store(rate, std::memory_order_relaxed);
    ballistics_.SetSampleRate(*rate);
}

void KPeakMeterItem::UpdateChannelVisibility()
{
    ++visibilityUpdates_;
    // The count is stored unchecked, but the comparison below copes with any value: 0 or less
    // hides every bar, 8 or more shows all. Hidden bars still receive values.
    const int32_t shown = GetChannelCount();
    for (int32_t i = 0; i < MaxChannels; ++i)
        bars_[i]->SetVisible(i < shown);
    ComputeMinimalSizeTree();
}

KString KPeakMeterItem::FormatValue(double value) const { return KFormatDecibelsNoUnit(value); }

void KPeakMeterItem::ProcessSamples(int32_t channel, const float* samples, int32_t count)
{
    if (samples == nullptr || count <= 0)
        return;
    // The virtual call lets each kind apply its own meaning to the peak; the plain item drops it.
    ProcessPeak(channel, KMaxAbsFloats(samples, count), count);
}

void KPeakMeterItem::ProcessSecondarySamples(int32_t channel, const float* samples, int32_t count)
{
    if (samples == nullptr || count <= 0)
        return;
    ProcessSecondaryPeak(channel, KMaxAbsFloats(samples, count), count);
}

// Works on the formatted text, not on the value: "-12.34" with one decimal becomes "-12.3", with
// none "-12".
KString KPeakMeterItem::CompactReadout(const KString& text, int32_t decimals)
{
    // Silence is recognised by its text, the one a gain of 0 is formatted to, and becomes a minus
    // sign with the infinity character in UTF-8.
    if (text == KFormatDecibelsNoUnit(0.0))
        return KString::FromUTF8("-\xE2\x88\x9E");
    // A number keeps at most the decimals, rounded.
    const std::string number = text.ToUTF8();
    const size_t point = number.find('.');
    char* end = nullptr;
    // Text that does not start with a number, is not finite, has no point or already has few
    // enough decimals is returned unchanged by the test below.
    const double value = std::strtod(number.c_str(), &end);
    if (end == number.c_str() || !std::isfinite(value) || point == std::string::npos ||
        number.size() - point - 1 <= size_t(std::max(decimals, 0)))
        return text;
    // Halves away from zero, as the full text was rounded.
    const int32_t kept = std::max(decimals, 0);
    // Rounding is done on the scaled value because printf rounds the binary value it is given and
    // may send a half the other way. The leading plus sign is kept if the full text had one.
    const double scale = std::pow(10.0, kept);
    char shorter[64];
    std::snprintf(shorter, sizeof shorter, number[0] == '+' ? "%+.*f" : "%.*f", kept,
                  std::round(value * scale) / scale);
    return KString::FromUTF8(shorter);
}

void KPeakMeterItem::UpdateText()
{
    // FormatValue is virtual, so the same maximum reads as a peak in one kind and as a gain in
    // another.
    const KString full = FormatValue(GetMaximum());
    KString text = full;
    // Wider than the readout (once it has a width): one decimal, then none, so that it shows whole.
    if (const int32_t width = button_->GetEffectiveWidth(); width > 0)
    {
        KScopedDrawer drawer(button_);
        // Each pass shortens the full text again, not the previous result, which would round
        // twice: "-1.46" gives "-1.5" and then "-1", whereas "-1.5" would give "-2". After the
        // pass with no decimals the text is used even if it is still too wide.
        for (int32_t decimals = 1; decimals >= 0 && MaximumButton::TextWidth(drawer.Get(), text) > width; --decimals)
            text = CompactReadout(full, decimals);
    }
    if (button_->GetContent().GetText() != text)
        button_->SetContent(KContentDataRef(text, KContentDataRef::ValueDisplayWord));
}

void KPeakMeterItem::OnMaximumClicked(KOnClickParams*)
{
    const bool ctrl = (GetModifierKeys() & KSystemEvent::ModifierControl) != 0;
    if (!ctrl && owner_ != nullptr)
        owner_->ResetAllMaxima();
    else
    {
        // ResetMaximum changes only the shared value; UpdateText shows it at once instead of at
        // the next Refresh.
        ResetMaximum();
        UpdateText();
    }
}

void KPeakMeterItem::ShowChannelMenu(KControl* control)
{
    if (owner_ == nullptr)
        return;
    // The new menu is made before the old one is deleted, so the two cannot have the same address.
    // OnChannelMenuClosed relies on that when it compares the sender with menu_.
    auto* menu = new KMenu(nullptr, KString("PeakMeterChannels"));
    delete menu_;
    menu_ = menu;
    owner_->BuildChannelMenu(menu);
    // A menu left empty is not shown, but it stays in menu_ until the next call or the destructor
    // deletes it.
    if (menu->GetItemCount() == 0)
        return;
    menu->OnClose().AddHandler(this, &KPeakMeterItem::OnChannelMenuClosed);
    menu->Show(control != nullptr ? control : this);
}

// A close without params or without a sender is taken as coming from the current menu.
void KPeakMeterItem::OnChannelMenuClosed(KOnNotifyParams* params)
{
    // Only the menu shown last answers; an older one's late close chooses nothing.
    if (menu_ == nullptr || owner_ == nullptr ||
        (params != nullptr && params->sender != nullptr && params->sender != static_cast<KObject*>(menu_)))
        return;
    // The command is passed on even when nothing was chosen; telling that apart is up to the
    // owner.
    owner_->OnChannelMenuItem(menu_->GetChosenCommand());
}

// Stores and repaints only on a difference, so refreshing an unchanged meter costs two comparisons
// per bar. An index out of range changes nothing and returns false.
bool KPeakMeterItem::SetBar(int32_t index, double value, double hold)
{
    if (index < 0 || index >= MaxChannels)
        return false;
    bool changed = false;
    if (Differs(barValues_[index], value))
    {
        barValues_[index].store(value, std::memory_order_relaxed);
        changed = true;
    }
    if (Differs(holdValues_[index], hold))
    {
        holdValues_[index].store(hold, std::memory_order_relaxed);
        changed = true;
    }
    if (changed)
        bars_[index]->Invalidate();
    return changed;
}

// Ties the ranges to the item's atomics by address, so a later SetBar moves them without binding
// again. With barFromValue the value is the lower end and the bar hangs from its upper bound;
// otherwise the value is the upper end and the bar rises.
void KPeakMeterItem::BindRanges(int32_t index, KBarMeter::RangeBase* bar, bool barFromValue, KBarMeter::RangeBase* hold)
{
    if (barFromValue)
        bar->BindLower(&barValues_[index]);
    else
        bar->BindUpper(&barValues_[index]);
    // Both ends follow the same value, which makes the hold a marker without length.
    hold->BindLower(&holdValues_[index]);
    hold->BindUpper(&holdValues_[index]);
    // Kept so that a kind can still reach a range later, as ShowReduction does to switch it on or
    // off.
    barRanges_[index] = bar;
    holdRanges_[index] = hold;
    bars_[index]->AddRange(bar);
    bars_[index]->AddRange(hold);
}

// ---------------------------------------------------------------- peaks

KPeakMeterPeak::KPeakMeterPeak(KControl* parent, const KString& caption) : KPeakMeterItem(parent, caption)
{
    for (int32_t i = 0; i < MaxChannels; ++i)
    {
        auto* bar = new KBarMeter::Range2Colors();
        auto* hold = new KBarMeter::Range2Colors();
        // Bar and marker share the split, so both change colour at the same height.
        bar->split = ColorSplit;
        hold->split = ColorSplit;
        BindRanges(i, bar, false, hold);
    }
}

void KPeakMeterPeak::ResetLevels()
{
    ballistics_.ResetLevels();
    ballistics_.ResetMaximum();
}

void KPeakMeterPeak::ProcessPeak(int32_t channel, double value, int32_t samples)
{
    ballistics_.ProcessPeak(channel, value, samples);
}

void KPeakMeterPeak::Refresh()
{
    // Covers all eight channels, including hidden ones, so a bar shown again already has its
    // current position. A peak of 0.25 puts both bar and marker at 0.5.
    for (int32_t i = 0; i < MaxChannels; ++i)
        SetBar(i, KPeakMeterBallistics::PeakBar(ballistics_.GetLevel(i)),
               KPeakMeterBallistics::PeakHoldBar(ballistics_.GetHold(i)));
    UpdateText();
}

// ---------------------------------------------------------------- gain reduction

KPeakMeterGainReduction::KPeakMeterGainReduction(KControl* parent, const KString& caption, int32_t colorIndex)
    : KPeakMeterItem(parent, caption)
{
    for (int32_t i = 0; i < MaxChannels; ++i)
    {
        auto* bar = new KBarMeter::RangeColor();
        auto* hold = new KBarMeter::RangeColor();
        bar->colorIndex = colorIndex;
        hold->colorIndex = colorIndex;
        // Both ends start at the top: nothing hangs from it yet.
        bar->SetOwnBounds(1.0, 1.0);
        // Must come before ShowReduction, which uses the range pointers stored here.
        BindRanges(i, bar, true, hold);
        // The stored values start at 0, which on this scale means a full reduction, so they are
        // moved to the top before the first refresh.
        ShowReduction(i, 1.0, 1.0);
    }
}

void KPeakMeterGainReduction::ResetLevels() { ballistics_.ResetLevels(); }

KString KPeakMeterGainReduction::FormatValue(double value) const { return KFormatDecibelsNoUnit(1.0 - value); }

void KPeakMeterGainReduction::ProcessPeak(int32_t channel, double value, int32_t samples)
{
    // Here value is a gain, not a peak, so it has to go through ProcessGain, which turns it into a
    // reduction.
    ballistics_.ProcessGain(channel, value, samples);
}

void KPeakMeterGainReduction::ShowReduction(int32_t index, double value, double hold)
{
    // The tolerance in the tests below absorbs the level's bias: with no reduction a level of
    // 1e-15 puts the bar about 1.6e-8 below 1, which must not show. Bar and marker are switched
    // separately, so the marker can remain after the bar has returned to the top.
    SetBar(index, value, hold);
    // The bar meter paints a span that starts at its top as one cell: no reduction shows none.
    GetBarRange(index)->enabled = value < 1.0 - NoReduction;
    GetHoldRange(index)->enabled = hold < 1.0 - NoReduction;
}

void KPeakMeterGainReduction::Refresh()
{
    for (int32_t i = 0; i < MaxChannels; ++i)
        ShowReduction(i, KPeakMeterBallistics::ReductionBar(ballistics_.GetLevel(i)),
                      KPeakMeterBallistics::ReductionHoldBar(ballistics_.GetHold(i)));
    UpdateText();
}

KPeakMeterGainReductionLog::KPeakMeterGainReductionLog(KControl* parent, const KString& caption, double rangeDb,
                                                       int32_t colorIndex)
    : KPeakMeterGainReduction(parent, caption, colorIndex), range_(rangeDb)
{
}

void KPeakMeterGainReductionLog::Refresh()
{
    // Differs from the base only in the mapping; ballistics and readout are the same. With a range
    // of -40, a reduction of 0.9 leaves gain 0.1, or -20 dB, and the bar ends at 0.5; anything
    // deeper than the range stays at 0. As range_ is used only here, the base constructor can
    // place the bars before it is set.
    for (int32_t i = 0; i < MaxChannels; ++i)
        ShowReduction(i, KPeakMeterBallistics::LogReductionBar(ballistics_.GetLevel(i), range_),
                      KPeakMeterBallistics::LogReductionHoldBar(ballistics_.GetHold(i), range_));
    UpdateText();
}
