// KControl's description reading (slot 1) and the labelled controls built in code.
#include "ui/controls/KControlXml.h"

#include <algorithm>
#include <atomic>
#include <limits>

#include "core/KException.h"
#include "core/KNameTables.h"
#include "graphics/KKeywordParsers.h"
#include "io/KXMLItem.h"
#include "plugin/KEnumValues.h"
#include "plugin/KValue.h"
#include "ui/controls/KControl.h"
#include "ui/controls/KControlContent.h"
#include "ui/window/layout/KLayoutGrid.h"
#include "ui/window/style/KStyleNames.h"

namespace
{

// The three hooks start out null and are atomic, so installing one may overlap with its use.
// Without a children creator no children are built, without a label creator MakeContentLabel steps
// in, and without a value control creator AddLabelledValueControl makes nothing.
std::atomic<KXmlChildrenCreator> childrenCreator{nullptr};
std::atomic<KLabelCreator> labelCreator{nullptr};
std::atomic<KValueControlCreator> valueControlCreator{nullptr};

// The fallback used by KGetLabelCreator: a plain content control, taken out of the tab order
// because there is nothing to operate on it.
KControl* MakeContentLabel(KControl* parent, const KString& id, const KContentDataRef& content)
{
    auto* label = new KControlContent(parent, id, content);
    label->SetControlType(KControlTypeStatic);
    label->SetTabStopFlag(false);
    return label;
}

// The attributes of one element, read the same way for every control: absent ones leave the
// field alone, numbers stop at the first character that is not a digit.
class AttributeReader
{
public:
    // Only a reference is kept, so the element must outlive the reader.
    explicit AttributeReader(KXMLItem& element) : element_(element) {}

    // Loads the text that Text, Int, Extent and Flag then work on, so it has to be called first.
    // When the attribute is absent the text of the previous hit stays in place, hence each read
    // below hangs on a true result.
    bool Has(const char* name)
    {
        const int index = element_.FindAttribute(KString::FromLiteral(name));
        if (index < 0)
            return false;
        value_ = element_.GetAttributeAt(index).value;
        return true;
    }
    const KString& Text() const { return value_; }
    // An optional "-", then decimal digits up to the first other character. A number beyond 32
    // bits saturates instead of wrapping round, so it never turns into an unrelated value or 0.
    int32_t Int() const
    {
        // "-12px" gives -12, while "px" and "+5" give 0, because neither begins with a digit or a
        // minus.
        const bool negative = value_.Length() > 0 && value_[0] == u'-';
        int64_t magnitude = 0;
        // Capping at 2^32 in every round keeps the next multiplication by 10 far inside 64 bits.
        // The cap lies beyond both 32-bit limits, so the clamp below turns "99999999999" into
        // 2147483647 and the same digits with a minus into the lowest value.
        for (int i = negative ? 1 : 0; i < value_.Length() && value_[i] >= u'0' && value_[i] <= u'9'; ++i)
            magnitude = std::min<int64_t>(magnitude * 10 + (value_[i] - u'0'), int64_t(1) << 32);
        const int64_t v = negative ? -magnitude : magnitude;
        return static_cast<int32_t>(
            std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
    }
    // A position, size, border or layout ratio: held to KControl::MaxDescribedExtent either way,
    // so that the layout's sums of them cannot overflow.
    int32_t Extent() const { return std::clamp(Int(), -KControl::MaxDescribedExtent, KControl::MaxDescribedExtent); }
    // Only numbers count: "1" and "-1" are true, but the word "true" has no leading digit and
    // reads as 0, hence false.
    bool Flag() const { return Int() != 0; }
    // The fallback serves a missing attribute only; one that is present but not numeric gives 0.
    int32_t IntOr(const char* name, int32_t fallback) { return Has(name) ? Int() : fallback; }

private:
    KXMLItem& element_;
    KString value_;
};

}  // namespace

void KSetXmlChildrenCreator(KXmlChildrenCreator creator) { childrenCreator.store(creator); }
void KSetLabelCreator(KLabelCreator creator) { labelCreator.store(creator); }
void KSetValueControlCreator(KValueControlCreator creator) { valueControlCreator.store(creator); }
KValueControlCreator KGetValueControlCreator() { return valueControlCreator.load(); }
KXmlChildrenCreator KGetXmlChildrenCreator() { return childrenCreator.load(); }
KLabelCreator KGetLabelCreator()
{
    // Loaded once, so the pointer tested is the one returned. Callers can use the result without a
    // null test.
    KLabelCreator creator = labelCreator.load();
    return creator != nullptr ? creator : &MakeContentLabel;
}

void KControl::LoadFromXml(KXMLItem* element)
{
    if (element == nullptr)
        return;
    AttributeReader a(*element);

    if (a.Has("id"))
        SetId(a.Text());
    if (a.Has("visible"))
        SetVisible(a.Flag());
    if (a.Has("controltype"))
        SetControlType(KParseControlType(a.Text()));
    if (a.Has("enabled"))
        Enable(a.Flag());
    if (a.Has("tabstop"))
        SetTabStopFlag(a.Flag());
    if (a.Has("font"))
        SetFont(KEnumLookup<KStdFont>(a.Text()));
    if (a.Has("posx"))
        positionX_ = a.Extent();
    if (a.Has("posy"))
        positionY_ = a.Extent();
    if (a.Has("sizex"))
        sizeX_ = a.Extent();
    if (a.Has("sizey"))
        sizeY_ = a.Extent();
    if (a.Has("minclientsizex"))
        minimalClientWidth_ = a.Extent();
    if (a.Has("minclientsizey"))
        minimalClientHeight_ = a.Extent();
    if (a.Has("autodetectminimalsize"))
        SetDetectMinimalSizeFlag(a.Flag());
    if (a.Has("overlaycontrol"))
        SetOverlayFlag(a.Flag());
    if (a.Has("adaptsize"))
        SetAdaptSizeFlag(a.Flag());
    if (a.Has("plastic"))
        SetPlasticFlag(a.Flag());
    if (a.Has("plasticadaptsize"))
        SetPlasticAdaptSizeFlag(a.Flag());
    if (a.Has("collapsable"))
        SetCollapsableFlag(a.Flag());
    if (a.Has("collapsed"))
        SetCollapsed(a.Flag());
    if (a.Has("layoutratiox"))
        layoutRatioX_ = a.Extent();
    if (a.Has("layoutratioy"))
        layoutRatioY_ = a.Extent();
    if (a.Has("layoutborderx"))
        layoutBorderX_ = a.Extent();
    if (a.Has("layoutbordery"))
        layoutBorderY_ = a.Extent();
    // "0" means the same as a missing attribute: it does not withdraw a client control set
    // earlier. A control without a parent ignores the attribute.
    if (a.IntOr("clientlayout", 0) != 0 && parent_ != nullptr)
        parent_->SetClientControl(this);
    if (a.Has("layoutplacement"))
        placement_ = static_cast<uint8_t>(KParseAlignment(a.Text()));
    if (a.Has("layoutsaveratio"))
        SetSaveLayoutRatioFlag(a.Flag());
    if (a.Has("caption"))
        SetCaption(a.Text(), KCaptionTypeNormal);
    // Read after the caption, which is set with KCaptionTypeNormal; that way a type given in the
    // description has the last word.
    if (a.Has("captiontype"))
        SetCaptionType(KParseCaptionType(a.Text()));
    // Absent means on: a described control always offers its help unless told "0".
    if (a.IntOr("showhelp", 1) != 0)
        SetShowHelp(static_cast<uint8_t>(GetHelpFlags() | HelpButton));
    if (a.Has("help"))
        SetHelp(a.Text());
    if (a.Has("useparenthelp"))
        SetUseParentHelpFlag(a.Flag());
    if (a.Has("closeonescape"))
        SetCloseOnEscapeFlag(a.Flag());
    if (a.Has("movetoscreencenter"))
        SetMoveToScreenCentreFlag(a.Flag());
    if (a.Has("autosavestate"))
        SetAutoSaveStateFlag(a.Flag());
    if (a.Has("savewindowpos"))
        SetSaveWindowPositionFlag(a.Flag());
    if (a.Has("savewindowsize"))
        SetSaveWindowSizeFlag(a.Flag());
    if (a.Has("enablesavestate"))
        SetSaveStateEnabledFlag(a.Flag());
    if (a.Has("savesubcontrolstate"))
        SetSaveSubControlStateFlag(a.Flag());

    // Comes last, so the children are created under a parent whose id, sizes and layout fields are
    // already read.
    if (KXmlChildrenCreator creator = KGetXmlChildrenCreator())
        creator(element, this);
}

KControl* KControl::AddLabel(const KContentDataRef& label, KControl* control)
{
    if (control == nullptr)
        KRaise("There is no control to label.", KException::BadArgument);
    TreeLock guard(this, TreeLockExclusive);
    // The last layout is reused, so several labelled controls added in a row share one grid
    // instead of each getting its own.
    KLayout* layout = layouts_.IsEmpty() ? nullptr : layouts_[layouts_.Count() - 1];
    if (layout == nullptr)
        layout = new KLayoutGrid(this, 2, 0);  // joins this control's layouts, which own it
    // A control with the id "Gain" gets a label with the id "GainLabel". An installed creator has
    // to return a control, as the result is used straight away.
    KControl* made = KGetLabelCreator()(this, control->GetId() + KString::FromLiteral("Label"), label);
    made->SetLayoutRatio(0, 0);
    layout->AttachControl(made);
    // The control takes a horizontal ratio of 100 against the label's 0 and keeps its vertical
    // ratio. The label was attached before it, and this order sets their sequence in the layout.
    control->SetLayoutRatio(100, control->GetLayoutRatioY());
    control->SetBuddyControl(made);
    layout->AttachControl(control);
    return made;
}

// A value passed with ownsValue is used up in every case: the new control takes it or it is
// deleted here, so the caller must not touch it after a null result. Kind 5, for example, maps to
// -1, no creator is called, the value is deleted and null comes back.
KControl* KControl::AddLabelledValueControl(int32_t kind, const KContentDataRef& label, const KString& id,
                                            KValue* value, bool ownsValue)
{
    // Kinds 0 and 1 are both a tracker here; 2 is a value button.
    const int32_t made = kind == 0 || kind == 1 ? 0 : (kind == 2 ? 2 : -1);
    KValueControlCreator creator = KGetValueControlCreator();
    KControl* control = nullptr;
    if (made >= 0 && creator != nullptr)
    {
        TreeLock guard(this, TreeLockExclusive);
        // The creator sees the mapped kind, so 1 arrives as 0. If it returns null no label is made
        // either, and none is left standing without its control.
        control = creator(made, this, id, value, ownsValue);
        if (control != nullptr)
            AddLabel(label, control);
    }
    // A value handed over with nothing to take it would be lost.
    if (control == nullptr && ownsValue)
        delete value;
    return control;
}
